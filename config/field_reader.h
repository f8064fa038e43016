#pragma once
// The field reader of the configuration file: number fields, text fields and the separators
// between them, read in sequence through a small buffer, so that a file of any size is read
// without holding it in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_fields.h"
#include "config/failure.h"
#include "config/number_text.h"
#include "config/system_config.h"
#include "storage/file_system.h"

namespace vantorel {

// The longest field the reader collects; what follows is left to the next field.
inline constexpr std::size_t maxFieldLength = 255;

// Where a byte stands in the file, for reports on it: its line (lines end at a line feed) and
// its column, both counted from 1, and its offset from the start of the file.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
  std::uint64_t offset = 0;
  bool operator==(const TextPosition&) const = default;
};

// One field as the reader collected it, before its number is stored.
struct FieldRead {
  ConfigKey key;  // the field of the record it is read into, where the reader was told
  bool isText = false;
  int location = 0;
  TextPosition start;     // its first character (the opening quote of a quoted text)
  std::string_view text;  // the characters collected, a quoted text without its quotes
  bool quoted = false;
  NumberScan number{};  // a number field: what the reader read it as
};

// Where the reading of a load stopped.
struct ReadStop {
  TextPosition where;           // the next byte the reader would have taken
  TextPosition fieldStart;      // the first character of the last field begun
  std::uint64_t bytesLeft = 0;  // after a complete load: the bytes after the stamp's line end
  bool atLeast = false;         // bytesLeft is only what the reader holds: the file cannot tell
                                // its size, and the rest is not read
  // Where the file ended inside a text: what the text held up to there, and whether it began
  // with a double quote.
  std::string cutText;
  bool cutQuoted = false;
};

// Told of what a load reads, for a report on the file; loading itself never depends on it.
class FieldObserver {
 public:
  virtual ~FieldObserver() = default;
  virtual void Collected(const FieldRead& field) = 0;
  // Once, when the reading stops: after the stamp, or at the failure that stopped it.
  virtual void Stopped(const ReadStop& stop) = 0;
};

// Bytes already in memory, read like a file.
class BytesInputFile final : public InputFile {
 public:
  explicit BytesInputFile(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;
  std::optional<std::uint64_t> BytesLeft() override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// The bytes of a file one at a time. The end of the file, and a control-Z (byte 26), end the
// bytes for good. A failing read throws FileError.
class ByteSource {
 public:
  static constexpr int end = -1;

  explicit ByteSource(InputFile& file) : file_(file) {}

  int Peek();   // the next byte (0 to 255), or `end`
  void Next();  // moves past the byte that Peek gave

  // Moves past the bytes from the next one on up to the first in `stops` (a table of 256), the
  // end, or `out` holding `limit` bytes, appending them to `out`: Next one byte at a time, a run
  // of held bytes at once.
  void TakeUntil(const std::array<bool, 256>& stops, std::string& out, std::size_t limit);

  // Where the next byte stands.
  const TextPosition& Position() const { return where_; }

  // How many bytes there are from the next one on to the true end of the file, a control-Z and
  // what follows it included, read no further than one byte past those already held: the bytes
  // held and, where the file tells its size, the bytes it has not yet given. `atLeast` when the
  // file cannot tell its size: then one byte shows whether anything follows at all.
  struct Rest {
    std::uint64_t bytes = 0;
    bool atLeast = false;
  };
  Rest MeasureRest();

 private:
  InputFile& file_;
  std::array<char, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;      // by the end of the file or a control-Z
  bool fileEnded_ = false;  // a read has given nothing more
  TextPosition where_;
};

// Reads one field at a time, the separator after it included. Each read takes the location of
// the field: the end of the file where a field should begin, or inside a text, throws
// Failure{inputPastEnd, location}, a failing read Failure{its code, location}, and a number too
// large for a Real Failure{overflow, location}.
//
// An observer, when given, is told of each field as it is collected, with the key that the read
// names.
class FieldReader {
 public:
  explicit FieldReader(InputFile& file, FieldObserver* observer = nullptr)
      : bytes_(file), observer_(observer) {}

  Real ReadNumberField(int location, const ConfigKey& key = {});
  std::string ReadTextField(int location, const ConfigKey& key = {});

  // Where the reading stands now, and the first character of the last field begun.
  ReadStop Stop() const {
    return {bytes_.Position(), fieldStart_, 0, false, cut_.text, cut_.quoted};
  }
  ByteSource::Rest MeasureRest() { return bytes_.MeasureRest(); }

 private:
  void SkipBlanks(int location);
  void SkipSeparator();
  std::string CollectNumber();
  std::string CollectText(int location);
  void Tell(bool isText, int location, std::string_view text, bool quoted,
            const NumberScan& number = {});

  struct CutText {
    std::string text;
    bool quoted = false;
  };

  ByteSource bytes_;
  FieldObserver* observer_;
  TextPosition fieldStart_;
  CutText cut_;         // the text that the end of the file cut short, if one was
  ConfigKey fieldKey_;  // of the field begun, for the observer
};

// Runs one read step (of the reader or of the measure after the stamp) of the field at `location`,
// turning a failing read into its Failure.
template <typename Step>
auto AtLocation(int location, Step step) {
  try {
    return step();
  } catch (const FileError& error) {
    throw FailureOfErrno(error.error, location);
  }
}

}  // namespace vantorel
