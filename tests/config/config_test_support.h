#pragma once
// Records and small fakes that the configuration file tests share.

#include <cerrno>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/failure.h"
#include "config/system_config.h"
#include "storage/file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {

inline void PrintTo(const Failure& failure, std::ostream* out) {
  *out << "Failure{" << static_cast<int>(failure.code) << ", " << failure.location << "}";
}

}  // namespace vantorel

namespace vantorel::testing {

// The Failure that `step` throws, or nothing when it completes.
template <typename Step>
std::optional<Failure> FailureOf(Step step) {
  try {
    step();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// Sets one KEY=VALUE line of `config` through the field table, as scripts name the settings: a
// number in the file's own syntax, a text as it stands. A key or number that is none is a fault
// of the test itself.
inline void SetKeyLine(SystemConfig& config, std::string_view line) {
  const std::size_t equals = line.find('=');
  const KeyLookup lookup = FindKey(line.substr(0, equals));
  if (equals == std::string_view::npos || !lookup.key) {
    throw std::invalid_argument("no key line: " + std::string(line));
  }
  const std::string_view value = line.substr(equals + 1);
  const FieldKind kind = lookup.key->field->kind;
  if (kind == FieldKind::text || kind == FieldKind::stamp) {
    TextAt(config, *lookup.key) = std::string(value);
    return;
  }
  const NumberValue number = ReadScriptNumber(value);
  if (!number.value) throw std::invalid_argument("no number: " + std::string(line));
  NumberAt(config, *lookup.key) = *number.value;
}

// A record built from KEY=VALUE lines (SetKeyLine), everything else as `base` has it (a new
// record: as a new record has it).
inline SystemConfig RecordOf(SystemConfig base, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) SetKeyLine(base, line);
  return base;
}
inline SystemConfig RecordOf(std::initializer_list<std::string_view> lines) {
  return RecordOf(SystemConfig{}, lines);
}

// The record that the example configuration, examples/QKT.CNF, stores.
inline SystemConfig ExampleRecord() {
  return RecordOf({
      "systemFile=MAINLINE",     "topEndFrequency=450",
      "atten500FusedCh2=1.5",    "atten500P3Ch2=1.75",
      "atten750FusedCh2=1.25",   "atten750P3Ch2=2.25",
      "inlineEqHiAtten=.5",      "inlineEqLoAtten=.25",
      "twoPortSplitterLoss=3.5", "dcCount=1",
      "dcs.1.value=8",           "dcs.1.hiLoss=1.5",
      "dcs.1.loLoss=.5",         "ampModuleCount=1",
      "ampModules.1.name=AMP1",  "feederLevelHi=48",
      "feederLevelLo=40",        "trunkLevelHi=46",
      "trunkLevelLo=38",         "tapPortMinHi=12",
      "tapPortMinLo=10",         "stampLine=Conf. on 03-07-1991 for MAINLINE",
  });
}

// Every list at its capacity, every text at its longest, every number the least normal one: a
// key line for every key.
inline SystemConfig FullRecord() {
  SystemConfig full;
  ForEachKey([&](const ConfigKey& key) {
    const std::string line = KeyName(key) + "=";
    switch (key.field->kind) {
      case FieldKind::count:
        SetKeyLine(full, line + std::to_string(key.field->counted->capacity));
        break;
      case FieldKind::text:
        SetKeyLine(full, line + std::string(254, 'W'));
        break;
      case FieldKind::number:
        SetKeyLine(full, line + "-1.17549435E-38");
        break;
      case FieldKind::stamp:
        break;
    }
  });
  return full;
}

// The lines of examples/QKT.CNF, without their line ends.
inline std::vector<std::string> ExampleLines() {
  const std::string text = ExampleConfig();
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const auto& line : lines) text += line + std::string(end);
  return text;
}

// An input file that gives its bytes in pieces of at most `piece` and fails with `error` once
// `failAt` bytes have been read.
class FaultyInputFile final : public InputFile {
 public:
  FaultyInputFile(std::string bytes, std::size_t failAt, int error, std::size_t piece = 7)
      : bytes_(std::move(bytes)), failAt_(failAt), error_(error), piece_(piece) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (position_ >= failAt_) throw FileError{error_};
    const std::size_t count =
        std::min({size, piece_, failAt_ - position_, bytes_.size() - position_});
    bytes_.copy(buffer, count, position_);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::size_t failAt_;
  int error_;
  std::size_t piece_;
};

// A file system holding at most "QKT.CNF", whose opening can be made to fail, or whose file is
// what `open` gives. Only reading is supported: nothing may be written in it.
class OneFileSystem final : public FileSystem {
 public:
  OneFileSystem() = default;
  explicit OneFileSystem(std::function<std::unique_ptr<InputFile>()> opener)
      : open(std::move(opener)) {}

  std::string bytes;
  int openError = 0;        // when not 0, opening fails with it
  std::size_t failAt = -1;  // a read failing after so many bytes
  int readError = EIO;
  std::function<std::unique_ptr<InputFile>()> open;  // where set, the file instead of `bytes`

  Opened<InputFile> OpenForReading(const std::string& name) override {
    if (name != configFileName) return {nullptr, ENOENT};
    if (openError != 0) return {nullptr, openError};
    if (open) return {open(), 0};
    return {std::make_unique<FaultyInputFile>(bytes, failAt, readError), 0};
  }
  std::optional<unsigned> PermissionBits(const std::string&) override { return 0644; }
  int CheckWritable(const std::string&) override { return EROFS; }
  int Link(const std::string&, const std::string&) override { return EPERM; }
  Opened<OutputFile> CreateExclusive(const std::string&, std::optional<unsigned>) override {
    return {nullptr, EROFS};
  }
  int Rename(const std::string&, const std::string&) override { return EROFS; }
  int RenameNoReplace(const std::string&, const std::string&) override { return EROFS; }
  int Remove(const std::string&) override { return EROFS; }
  int SyncDirectory(const std::string&) override { return 0; }
};

// An output file that keeps every write apart and fails write number `failAt` (from 1).
class RecordingOutputFile final : public OutputFile {
 public:
  explicit RecordingOutputFile(int failAt = 0, int error = ENOSPC)
      : failAt_(failAt), error_(error) {}

  std::vector<std::string> writes;

  void Write(std::string_view bytes) override {
    if (static_cast<int>(writes.size()) + 1 == failAt_) throw FileError{error_};
    writes.emplace_back(bytes);
  }
  void Sync() override {}
  void Close() override {}

 private:
  int failAt_;
  int error_;
};

}  // namespace vantorel::testing
