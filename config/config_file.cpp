#include "config/config_file.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "config/config_layout.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "config/number_text.h"

namespace vantorel {

// ---- Bytes ----

std::size_t BytesInputFile::Read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size());
  std::copy_n(bytes_.data(), count, buffer);
  bytes_.remove_prefix(count);
  return count;
}

int ByteSource::Peek() {
  if (ended_) return end;
  if (position_ == size_) {
    size_ = file_.Read(buffer_.data(), buffer_.size());
    position_ = 0;
    if (size_ == 0) {
      ended_ = fileEnded_ = true;
      return end;
    }
  }
  const int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == 26) {  // control-Z: nothing after it is read
    ended_ = true;
    return end;
  }
  return byte;
}

void ByteSource::Next() {
  const int byte = Peek();
  if (byte == end) return;
  ++position_;
  ++where_.offset;
  if (byte == '\n') {
    ++where_.line;
    where_.column = 1;
  } else {
    ++where_.column;
  }
}

ByteSource::Rest ByteSource::MeasureRest() {
  if (fileEnded_) return {};
  const std::uint64_t held = size_ - position_;
  if (const std::optional<std::uint64_t> unread = file_.BytesLeft()) return {held + *unread};
  if (held > 0) return {held, true};
  size_ = file_.Read(buffer_.data(), 1);
  position_ = 0;
  if (size_ == 0) {
    ended_ = fileEnded_ = true;
    return {};
  }
  return {1, true};
}

// ---- Fields ----

namespace {

constexpr int blank = ' ';
constexpr int tab = '\t';
constexpr int comma = ',';
constexpr int quote = '"';
constexpr int carriageReturn = '\r';
constexpr int lineFeed = '\n';

// Runs one read step of the field at `location`, turning a failing read into its Failure.
template <typename Step>
auto AtLocation(int location, Step step) {
  try {
    return step();
  } catch (const FileError& error) {
    throw Failure{FailureCodeFromErrno(error.error), location};
  }
}

}  // namespace

void FieldReader::SkipBlanks(int location) {
  while (bytes_.Peek() == blank) bytes_.Next();
  fieldStart_ = bytes_.Position();
  if (bytes_.Peek() == ByteSource::end) throw Failure{FailureCode::inputPastEnd, location};
}

// Starts at the byte that ended the field; the end of the file simply stops it.
void FieldReader::SkipSeparator() {
  while (bytes_.Peek() == blank || bytes_.Peek() == tab) bytes_.Next();
  const auto skipLineFeeds = [this] {
    while (bytes_.Peek() == lineFeed) bytes_.Next();
  };
  switch (bytes_.Peek()) {
    case comma:
      bytes_.Next();
      break;
    case carriageReturn:
      bytes_.Next();
      skipLineFeeds();
      break;
    case lineFeed:
      bytes_.Next();
      if (bytes_.Peek() == carriageReturn || bytes_.Peek() == lineFeed) {
        bytes_.Next();
        skipLineFeeds();
      }
      break;
    default:  // the next field begins here
      break;
  }
}

std::string FieldReader::CollectNumber() {
  std::string field;
  for (;;) {
    const int byte = bytes_.Peek();
    if (byte == comma) {
      bytes_.Next();
      return field;
    }
    if (byte == blank || byte == carriageReturn || byte == lineFeed) {
      SkipSeparator();
      return field;
    }
    if (byte == ByteSource::end) return field;
    field += static_cast<char>(byte);
    bytes_.Next();
    if (field.size() == maxFieldLength) return field;
  }
}

std::string FieldReader::CollectText(int location) {
  std::string text;
  const bool quoted = bytes_.Peek() == quote;
  if (quoted) bytes_.Next();
  for (;;) {
    const int byte = bytes_.Peek();
    if (byte == ByteSource::end) throw Failure{FailureCode::inputPastEnd, location};
    if (quoted && byte == quote) {
      bytes_.Next();
      SkipSeparator();
      return text;
    }
    if (!quoted && (byte == comma || byte == carriageReturn || byte == lineFeed)) {
      SkipSeparator();
      return text;
    }
    text += static_cast<char>(byte);
    bytes_.Next();
    if (text.size() == maxFieldLength) return text;  // the rest is the next field
  }
}

void FieldReader::Tell(bool isText, int location, std::string_view text, bool quoted) {
  if (observer_ != nullptr) observer_->Collected({isText, location, fieldStart_, text, quoted});
}

Real FieldReader::ReadNumberField(int location) {
  const std::string field = AtLocation(location, [&] {
    SkipBlanks(location);
    return CollectNumber();
  });
  Tell(false, location, field, false);
  return StoreReal(ParseNumber(field), location);
}

std::string FieldReader::ReadTextField(int location) {
  bool quoted = false;
  std::string text = AtLocation(location, [&] {
    SkipBlanks(location);
    quoted = bytes_.Peek() == quote;
    return CollectText(location);
  });
  Tell(true, location, text, quoted);
  return text;
}

// ---- Loading ----

namespace {

// Reads every field of the layout into the record, and each list's entries in use.
class Loader {
 public:
  explicit Loader(FieldReader& in) : in_(in) {}

  template <typename... Fields>
  void Line(const LineLayout& line, Fields&... fields) {
    (Read(line.readLocation, fields), ...);
  }

  // A count beyond what its list holds refuses the file.
  template <typename Entries, typename EntryWalk>
  void List(const LineLayout& countLine, Real& count, Entries& list, EntryWalk entry) {
    count = in_.ReadNumberField(countLine.readLocation);
    if (count >= static_cast<Real>(Entries::capacity + 1)) {
      throw Failure{FailureCode::subscriptOutOfRange, countLine.readLocation};
    }
    const std::size_t inUse = EntriesInUse(count, Entries::capacity);
    for (std::size_t i = 1; i <= inUse; ++i) entry(*this, list[i]);
  }

  // Whatever follows the stamp is never read.
  void Stamp(const LineLayout& line, std::string& text) { Read(line.readLocation, text); }

 private:
  void Read(int location, Real& field) { field = in_.ReadNumberField(location); }
  void Read(int location, std::string& field) { field = in_.ReadTextField(location); }

  FieldReader& in_;
};

SystemConfig ReadConfig(FieldReader& in) {
  SystemConfig config;
  Loader loader(in);
  WalkLayout(config, loader);
  return config;
}

std::unique_ptr<InputFile> OpenConfigFile(FileSystem& files) {
  try {
    return files.OpenForReading(configFileName);
  } catch (const FileError& error) {
    throw Failure{FailureCodeFromErrno(error.error), fileOpenLocation};
  }
}

}  // namespace

SystemConfig LoadConfig(FileSystem& files) {
  const std::unique_ptr<InputFile> file = OpenConfigFile(files);
  FieldReader in(*file);
  return ReadConfig(in);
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
    observer.Stopped(in.Stop());
    throw;
  }
  ReadStop stop = in.Stop();
  const ByteSource::Rest rest = AtLocation(stampReadLocation, [&] { return in.MeasureRest(); });
  stop.bytesLeft = rest.bytes;
  stop.atLeast = rest.atLeast;
  observer.Stopped(stop);
  return config;
}

}  // namespace

SystemConfig LoadConfig(FileSystem& files, FieldObserver& observer) {
  const std::unique_ptr<InputFile> file = OpenConfigFile(files);
  return ReadObserved(*file, observer);
}

SystemConfig LoadConfigFromBytes(std::string_view bytes, FieldObserver& observer) {
  BytesInputFile file(bytes);
  return ReadObserved(file, observer);
}

// ---- Writing ----

namespace {

// Writes each line of the layout with one write, and each list's entries in use.
class Writer {
 public:
  explicit Writer(OutputFile& out) : out_(out) {}

  template <typename... Fields>
  void Line(const LineLayout& line, const Fields&... fields) {
    line_.clear();
    (Append(fields), ...);
    Finish(line.writeLocation);
  }

  template <typename Entries, typename EntryWalk>
  void List(const LineLayout& countLine, const Real& count, const Entries& list, EntryWalk entry) {
    Line(countLine, count);
    const std::size_t inUse = EntriesInUse(count, Entries::capacity);
    for (std::size_t i = 1; i <= inUse; ++i) entry(*this, list[i]);
  }

  // The stamp is written whole, as nothing after it is ever read.
  void Stamp(const LineLayout& line, const std::string& text) {
    line_.clear();
    AppendQuoted(text);
    Finish(line.writeLocation);
  }

 private:
  void Separate() {
    if (!line_.empty()) line_ += ',';
  }
  void Append(const Real& value) {
    Separate();
    line_ += NumberText(value);
  }
  void Append(const std::string& text) {
    Separate();
    AppendQuoted(MendedText(text));
  }
  void AppendQuoted(std::string_view text) {
    line_ += '"';
    line_ += text;
    line_ += '"';
  }
  void Finish(int location) {
    line_ += "\r\n";
    try {
      out_.Write(line_);
    } catch (const FileError& error) {
      throw Failure{FailureCodeFromErrno(error.error), location};
    }
  }

  OutputFile& out_;
  std::string line_;
};

class StringOutputFile final : public OutputFile {
 public:
  void Write(std::string_view bytes) override { text_ += bytes; }
  void Sync() override {}
  void Close() override {}
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

std::string MendedText(std::string_view text) {
  std::string mended(text.substr(0, maxFieldLength - 1));
  std::replace(mended.begin(), mended.end(), '"', '\'');
  return mended;
}

void WriteConfigFile(const SystemConfig& config, OutputFile& out) {
  Writer writer(out);
  WalkLayout(config, writer);
}

std::string ConfigFileText(const SystemConfig& config) {
  StringOutputFile out;
  WriteConfigFile(config, out);
  return out.Take();
}

}  // namespace vantorel
