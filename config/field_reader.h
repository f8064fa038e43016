#pragma once
// The field reader of the configuration file: number fields, text fields and the separators
// between them, read in sequence through a small buffer, so that a file of any size is read
// without holding it in memory.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "config/file_system.h"
#include "config/system_config.h"

namespace vantorel {

// The longest field the reader collects; what follows is left to the next field.
inline constexpr std::size_t maxFieldLength = 255;

// Bytes already in memory, read like a file.
class BytesInputFile final : public InputFile {
 public:
  explicit BytesInputFile(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;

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

 private:
  InputFile& file_;
  std::array<char, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

// Reads one field at a time, the separator after it included. Each read takes the location of
// the field: the end of the file where a field should begin, or inside a text, throws
// Failure{inputPastEnd, location}, a failing read Failure{its code, location}, and a number too
// large for a Real Failure{overflow, location}.
class FieldReader {
 public:
  explicit FieldReader(InputFile& file) : bytes_(file) {}

  Real ReadNumberField(int location);
  std::string ReadTextField(int location);

 private:
  void SkipBlanks(int location);
  void SkipSeparator();
  std::string CollectNumber();
  std::string CollectText(int location);

  ByteSource bytes_;
};

}  // namespace vantorel
