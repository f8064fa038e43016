#include "config/config_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_fields.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "config/number_text.h"

namespace vantorel {

// ---- Loading ----

namespace {

// Reads every field of the table into the record, each list's entries in use once its count is
// read. A count beyond what its list holds refuses the file; whatever follows the stamp is never
// read.
SystemConfig ReadConfig(FieldReader& in) {
  SystemConfig config;
  WalkKeysInUse(config, [&in, &config](const ConfigKey& key) {
    const ConfigField& field = *key.field;
    const int location = field.line->readLocation;
    if (!HoldsNumber(field)) {
      *field.text.at(config, key.entry) = in.ReadTextField(location, key);
      return;
    }
    const Real number = in.ReadNumberField(location, key);
    *field.number.at(config, key.entry) = number;
    if (field.kind == FieldKind::count &&
        number >= static_cast<Real>(field.counted->capacity + 1)) {
      throw Failure{FailureCode::subscriptOutOfRange, location};
    }
  });
  return config;
}

std::unique_ptr<InputFile> OpenConfigFile(FileSystem& files, const std::string& name) {
  Opened<InputFile> opened = files.OpenForReading(name);
  if (!opened.file) throw FailureOfErrno(opened.error, fileOpenLocation, name);
  return std::move(opened.file);
}

// Runs the reading of the file `name`; a failure that it throws is one of that file.
template <typename Read>
auto OfFile(const std::string& name, Read read) {
  try {
    return read();
  } catch (Failure& failure) {
    failure.path = name;
    throw;
  }
}

// FNV-1a, 64 bits: enough to tell one version of a file from another, not for secrets.
constexpr std::uint64_t digestStart = 14695981039346656037ull;
constexpr std::uint64_t digestPrime = 1099511628211ull;

// Takes the bytes of a file as they are read, in order: the first keptBytes kept, a digest of
// those after them.
class ReadBytes {
 public:
  void Add(const char* bytes, std::size_t size) {
    read_.bytesRead += size;
    const std::size_t kept = std::min(size, LoadedFile::keptBytes - read_.bytes.size());
    read_.bytes.append(bytes, kept);
    for (std::size_t i = kept; i < size; ++i) {
      read_.restDigest = (read_.restDigest ^ static_cast<unsigned char>(bytes[i])) * digestPrime;
    }
  }
  LoadedFile& Read() { return read_; }

 private:
  LoadedFile read_{true, std::nullopt, 0, {}, digestStart};
};

// Passes reads on, keeping what they read.
class RecordingInput final : public InputFile {
 public:
  explicit RecordingInput(InputFile& file) : file_(file) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = file_.Read(buffer, size);
    read_.Add(buffer, n);
    return n;
  }
  std::optional<std::uint64_t> BytesLeft() override { return file_.BytesLeft(); }

  // The file as read so far.
  LoadedFile Loaded() {
    LoadedFile& loaded = read_.Read();
    if (const std::optional<std::uint64_t> left = file_.BytesLeft()) {
      loaded.size = loaded.bytesRead + *left;
    }
    return std::move(loaded);
  }

 private:
  InputFile& file_;
  ReadBytes read_;
};

}  // namespace

LoadedConfig LoadConfigFile(FileSystem& files, const std::string& name) {
  const std::unique_ptr<InputFile> file = OpenConfigFile(files, name);
  RecordingInput recording(*file);
  FieldReader in(recording);
  LoadedConfig loaded{OfFile(name, [&] { return ReadConfig(in); }), {}};
  loaded.file = recording.Loaded();
  return loaded;
}

SystemConfig LoadConfig(FileSystem& files, const std::string& name) {
  return LoadConfigFile(files, name).config;
}

ComparedWithLoad CompareWithLoaded(FileSystem& files, const std::string& name,
                                   const LoadedFile& loaded) {
  const Opened<InputFile> opened = files.OpenForReading(name);
  if (!opened.file) {
    // Something that is no regular file now stands where a regular file or nothing was loaded.
    if (opened.error == EPERM || opened.error == EISDIR) {
      const ResolvedName now = FollowLinks(files, name);
      if (now.error != 0) return {SinceLoaded::same, now.error};
      if (now.status && now.status->kind != FileKind::regular) return {SinceLoaded::changed};
    }
    if (opened.error != ENOENT && opened.error != ENOTDIR) return {SinceLoaded::same, opened.error};
    return {loaded.existed ? SinceLoaded::removed : SinceLoaded::same};
  }
  if (!loaded.existed) return {SinceLoaded::changed};
  // The bytes the load read, read again: the kept ones compared as they come, the first that
  // differs ending it, and those after them digested.
  InputFile& file = *opened.file;
  const std::string_view kept = loaded.bytes;
  ReadBytes now;
  char buffer[8192];
  bool differs = false;
  std::optional<std::uint64_t> left;
  const std::optional<FileError> unread = FileErrorOf([&] {
    while (now.Read().bytesRead < loaded.bytesRead) {
      const std::uint64_t at = now.Read().bytesRead;
      const std::size_t n = file.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                  sizeof buffer, loaded.bytesRead - at)));
      if (n == 0) {
        differs = true;
        return;
      }
      if (at < kept.size()) {
        const std::size_t compared = std::min(n, kept.size() - static_cast<std::size_t>(at));
        if (kept.compare(static_cast<std::size_t>(at), compared,
                         std::string_view(buffer, compared)) != 0) {
          differs = true;
          return;
        }
      }
      now.Add(buffer, n);
    }
    left = file.BytesLeft();
  });
  if (unread) return {SinceLoaded::same, unread->error};
  if (differs) return {SinceLoaded::changed};
  const bool sameSize = !left || !loaded.size || now.Read().bytesRead + *left == *loaded.size;
  return {sameSize && now.Read().restDigest == loaded.restDigest ? SinceLoaded::same
                                                                 : SinceLoaded::changed};
}

bool ChangedSinceLoaded(FileSystem& files, const LoadedFile& loaded) {
  const ComparedWithLoad compared = CompareWithLoaded(files, configFileName, loaded);
  return compared.error == 0 && compared.since == SinceLoaded::changed;
}

SystemConfig LoadConfigFromBytes(std::string_view bytes) {
  BytesInputFile file(bytes);
  FieldReader in(file);
  return ReadConfig(in);
}

namespace {

SystemConfig ReadObserved(InputFile& file, FieldObserver& observer) {
  FieldReader in(file, &observer);
  SystemConfig config;
  try {
    config = ReadConfig(in);
  } catch (const Failure&) {
    // The observer learns where the reading stopped before the failure goes on to the caller; the
    // rest is not measured in that case.
    observer.Stopped(in.Stop());
    throw;
  }
  // The stop is taken before MeasureRest, which may itself fetch another byte.
  ReadStop stop = in.Stop();
  const ByteSource::Rest rest = AtLocation(stampReadLocation, [&] { return in.MeasureRest(); });
  stop.bytesLeft = rest.bytes;
  stop.atLeast = rest.atLeast;
  observer.Stopped(stop);
  return config;
}

}  // namespace

SystemConfig LoadConfig(FileSystem& files, const std::string& name, FieldObserver& observer) {
  const std::unique_ptr<InputFile> file = OpenConfigFile(files, name);
  return OfFile(name, [&] { return ReadObserved(*file, observer); });
}

LoadedConfig LoadConfigFile(FileSystem& files, const std::string& name, FieldObserver& observer) {
  const std::unique_ptr<InputFile> file = OpenConfigFile(files, name);
  RecordingInput recording(*file);
  LoadedConfig loaded{OfFile(name, [&] { return ReadObserved(recording, observer); }), {}};
  loaded.file = recording.Loaded();
  return loaded;
}

SystemConfig LoadConfigFromBytes(std::string_view bytes, FieldObserver& observer) {
  BytesInputFile file(bytes);
  return ReadObserved(file, observer);
}

// ---- Writing ----

namespace {

// Hands each line of the table, with its location, to `Sink` (one call a line), and each list's
// entries in use.
template <typename Sink>
class Writer {
 public:
  explicit Writer(Sink& sink) : sink_(sink) {}

  void Write(const SystemConfig& config) {
    WalkKeysInUse(config, [this, &config](const ConfigKey& key) { Add(config, key); });
    if (open_) Finish();
  }

 private:
  void Add(const SystemConfig& config, const ConfigKey& key) {
    if (open_ && !OnOneLine(*open_, key)) Finish();
    if (open_) line_ += ',';
    open_ = key;
    switch (key.field->kind) {
      case FieldKind::number:
      case FieldKind::count:
        line_ += NumberText(*key.field->number.of(config, key.entry));
        break;
      case FieldKind::text:
        AppendQuoted(MendedText(*key.field->text.of(config, key.entry)));
        break;
      case FieldKind::stamp:  // written whole, as nothing after it is ever read
        AppendQuoted(*key.field->text.of(config, key.entry));
        break;
    }
  }
  void AppendQuoted(std::string_view text) {
    line_ += '"';
    line_ += text;
    line_ += '"';
  }
  void Finish() {
    line_ += "\r\n";
    sink_.Put(line_, open_->field->line->writeLocation);
    line_.clear();
    open_.reset();
  }

  Sink& sink_;
  std::string line_;
  std::optional<ConfigKey> open_;  // the first field of the line begun
};

// Each line in one write.
struct FileSink {
  OutputFile& out;
  void Put(std::string_view line, int location) {
    try {
      out.Write(line);
    } catch (const FileError& error) {
      throw FailureOfErrno(error.error, location);
    }
  }
};

// The size is noted after appending, so lines of 10 and 6 bytes get the ends 10 and 16. The ends
// rise, as the search in LocationOfByte requires.
struct TextSink {
  ConfigText& text;
  void Put(std::string_view line, int location) {
    text.bytes += line;
    text.lines.push_back({text.bytes.size(), location});
  }
};

}  // namespace

std::string MendedText(std::string_view text) {
  // CollectText returns at maxFieldLength before it looks for the closing quote, which would then
  // start the next field. One character less leaves room for that quote to be read.
  std::string mended(text.substr(0, maxFieldLength - 1));
  std::replace(mended.begin(), mended.end(), '"', '\'');
  return mended;
}

void WriteConfigFile(const SystemConfig& config, OutputFile& out) {
  FileSink sink{out};
  Writer writer(sink);
  writer.Write(config);
}

int ConfigText::LocationOfByte(std::size_t offset) const {
  // Finds the first line whose end lies beyond the offset: with ends 10 and 16, offset 9 is in the
  // first line, and 10 in the second. Past the end the last line answers, so `lines` must not be
  // empty.
  const auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                                     [](std::size_t at, const Line& l) { return at < l.end; });
  return line != lines.end() ? line->location : lines.back().location;
}

ConfigText ConfigFileLines(const SystemConfig& config) {
  ConfigText text;
  TextSink sink{text};
  Writer writer(sink);
  writer.Write(config);
  return text;
}

std::string ConfigFileText(const SystemConfig& config) {
  return ConfigFileLines(config).bytes;
}

}  // namespace vantorel
