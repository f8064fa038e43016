#include "script/observed_load.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/config_fields.h"

namespace vantorel {

namespace {

// Where byte `index` of a field's text stands in the file.
TextPosition PositionIn(const CollectedField& field, std::size_t index) {
  TextPosition at = field.start;
  const auto step = [&at](char c) {
    ++at.offset;
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  };
  if (field.quoted) step('"');
  for (std::size_t i = 0; i < index; ++i) step(field.text[i]);
  return at;
}

// Keeps a copy of every field, the NUL bytes among them, and the end of the reading.
class Recorder final : public FieldObserver {
 public:
  explicit Recorder(ObservedLoad& load) : load_(load) {}
  void Collected(const FieldRead& field) override {
    load_.fields.push_back({field.key,
                            field.isText,
                            field.location,
                            field.start,
                            std::string(field.text),
                            field.quoted,
                            field.number,
                            {}});
    const CollectedField& collected = load_.fields.back();
    const std::size_t first = collected.text.find('\0');
    if (first == std::string::npos) return;
    if (load_.nulBytes.count == 0) load_.nulBytes.first = PositionIn(collected, first);
    load_.nulBytes.count += static_cast<std::uint64_t>(std::count(
        collected.text.begin() + static_cast<std::ptrdiff_t>(first), collected.text.end(), '\0'));
  }
  // The text that the end of the file cut short is in no field collected: its NUL bytes count
  // besides.
  void Stopped(const ReadStop& stop) override {
    load_.stop = stop;
    const std::size_t first = stop.cutText.find('\0');
    if (first == std::string::npos) return;
    const CollectedField cut{{}, true, 0, stop.fieldStart, stop.cutText, stop.cutQuoted, {}, {}};
    if (load_.nulBytes.count == 0) load_.nulBytes.first = PositionIn(cut, first);
    load_.nulBytes.count += static_cast<std::uint64_t>(
        std::count(cut.text.begin() + static_cast<std::ptrdiff_t>(first), cut.text.end(), '\0'));
  }

 private:
  ObservedLoad& load_;
};

// The most of a text that is read again to measure it, from its start.
constexpr std::uint64_t longestMeasured = 1 << 16;

// `field`, a text of 255 characters or more, as it stands in the file `name`, read again from
// its start; nothing where the file cannot be read again, or cannot tell its size (a source
// that may never end is read once, no further than the load).
std::optional<WrittenText> MeasureWrittenText(FileSystem& files, const std::string& name,
                                              const CollectedField& field) {
  const Opened<InputFile> in = files.OpenForReading(name);
  if (!in.file || !in.file->BytesLeft()) return std::nullopt;
  try {
    WrittenText written;
    std::uint64_t offset = 0;
    const std::uint64_t first = field.start.offset + (field.quoted ? 1 : 0);
    bool inText = true;  // then in the rest of its line
    char buffer[8192];
    while (std::size_t n = in.file->Read(buffer, sizeof buffer)) {
      for (std::size_t i = 0; i < n; ++i, ++offset) {
        if (offset < first) continue;
        const char c = buffer[i];
        if (c == '\x1A') {
          written.atLeast = inText;
          written.lineEnd = offset;
          return written;
        }
        if (inText) {
          const bool ends = field.quoted ? c == '"' : c == ',' || c == '\r' || c == '\n';
          if (!ends) {
            if (++written.length > longestMeasured) {
              written.atLeast = true;
              written.lineEnd = offset;
              return written;
            }
            continue;
          }
          inText = false;
        }
        if (c == '\n') {
          written.lineEnd = offset + 1;
          return written;
        }
      }
    }
    written.atLeast = inText;
    written.lineEnd = offset;
    return written;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace

ObservedLoad ObserveLoad(FileSystem& files, const std::string& name) {
  ObservedLoad load;
  load.name = name;
  Recorder recorder(load);
  try {
    LoadedConfig read = LoadConfigFile(files, name, recorder);
    load.config = std::move(read.config);
    load.file = read.file;
  } catch (const Failure& failure) {
    load.failure = failure;
  }
  // A text that the reader cut: how long it is in the file, which the reading cannot tell.
  for (CollectedField& field : load.fields) {
    if (field.isText && field.text.size() >= maxFieldLength) {
      field.written = MeasureWrittenText(files, name, field);
    }
  }
  return load;
}

}  // namespace vantorel
