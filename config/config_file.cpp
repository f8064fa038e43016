#include "config/config_file.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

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
      ended_ = true;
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

std::uint64_t ByteSource::CountRest(std::uint64_t limit) {
  std::uint64_t count = size_ - position_;
  position_ = size_;
  while (count < limit) {
    const std::size_t n = file_.Read(buffer_.data(), buffer_.size());
    if (n == 0) break;
    count += n;
  }
  count = std::min(count, limit);
  size_ = 0;
  ended_ = true;
  return count;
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

// A list's count; a count beyond what the list holds refuses the file.
Real ReadCount(FieldReader& in, int location, std::size_t capacity) {
  const Real count = in.ReadNumberField(location);
  if (count >= static_cast<Real>(capacity + 1)) {
    throw Failure{FailureCode::subscriptOutOfRange, location};
  }
  return count;
}

SystemConfig ReadConfig(FieldReader& in) {
  SystemConfig config;
  config.systemFile = in.ReadTextField(320);
  config.topEndFrequency = in.ReadNumberField(330);
  for (Real* field : {&config.atten500FusedCh2, &config.atten500P3Ch2, &config.atten750FusedCh2,
                      &config.atten750P3Ch2, &config.inlineEqHiAtten, &config.inlineEqLoAtten}) {
    *field = in.ReadNumberField(340);
  }
  config.twoPortSplitterLoss = in.ReadNumberField(350);

  config.dcCount = ReadCount(in, 360, config.dcs.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.dcCount, config.dcs.capacity); ++i) {
    DirectionalCoupler& dc = config.dcs[i];
    dc.value = in.ReadNumberField(380);
    dc.hiLoss = in.ReadNumberField(380);
    dc.loLoss = in.ReadNumberField(380);
  }

  config.tapCount = ReadCount(in, 410, config.taps.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.tapCount, config.taps.capacity); ++i) {
    Tap& tap = config.taps[i];
    for (Real* field :
         {&tap.value, &tap.hiLoss4Port, &tap.loLoss4Port, &tap.hiLoss2Port, &tap.loLoss2Port}) {
      *field = in.ReadNumberField(430);
    }
  }

  config.ampModuleCount = ReadCount(in, 460, config.ampModules.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.ampModuleCount, config.ampModules.capacity);
       ++i) {
    AmplifierModule& module = config.ampModules[i];
    module.name = in.ReadTextField(480);
    module.number = in.ReadNumberField(490);
  }

  config.stationCount = ReadCount(in, 520, config.stations.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.stationCount, config.stations.capacity); ++i) {
    config.stations[i].name = in.ReadTextField(540);
  }

  for (Real* field :
       {&config.feederLevelHi, &config.feederLevelLo, &config.trunkLevelHi, &config.trunkLevelLo}) {
    *field = in.ReadNumberField(570);
  }
  config.tapPortMinHi = in.ReadNumberField(580);
  config.tapPortMinLo = in.ReadNumberField(580);

  config.fwdEqCount = ReadCount(in, 590, config.fwdEqs.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.fwdEqCount, config.fwdEqs.capacity); ++i) {
    ForwardEqualizer& eq = config.fwdEqs[i];
    eq.name = in.ReadTextField(610);
    eq.hiAtten = in.ReadNumberField(610);
    eq.loAtten = in.ReadNumberField(610);
  }

  config.bridgerCount = ReadCount(in, 640, config.bridgers.capacity);
  for (std::size_t i = 1; i <= EntriesInUse(config.bridgerCount, config.bridgers.capacity); ++i) {
    BridgerSplitter& bridger = config.bridgers[i];
    bridger.id = in.ReadTextField(660);
    bridger.hiAtten = in.ReadNumberField(660);
    bridger.loAtten = in.ReadNumberField(660);
  }

  config.stampLine = in.ReadTextField(690);  // whatever follows the stamp is never read
  return config;
}

}  // namespace

SystemConfig LoadConfig(FileSystem& files) {
  std::unique_ptr<InputFile> file;
  try {
    file = files.OpenForReading(configFileName);
  } catch (const FileError& error) {
    throw Failure{FailureCodeFromErrno(error.error), 310};
  }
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
  stop.bytesLeft = AtLocation(690, [&] { return in.CountRest(maxCountedBytes); });
  observer.Stopped(stop);
  return config;
}

}  // namespace

SystemConfig LoadConfig(FileSystem& files, FieldObserver& observer) {
  std::unique_ptr<InputFile> file;
  try {
    file = files.OpenForReading(configFileName);
  } catch (const FileError& error) {
    throw Failure{FailureCodeFromErrno(error.error), 310};
  }
  return ReadObserved(*file, observer);
}

SystemConfig LoadConfigFromBytes(std::string_view bytes, FieldObserver& observer) {
  BytesInputFile file(bytes);
  return ReadObserved(file, observer);
}

// ---- Writing ----

namespace {

std::string Numbers(std::initializer_list<Real> values) {
  std::string line;
  for (Real value : values) {
    if (!line.empty()) line += ',';
    line += NumberText(value);
  }
  return line;
}

std::string Quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

void WriteLine(OutputFile& out, int location, std::string line) {
  line += "\r\n";
  try {
    out.Write(line);
  } catch (const FileError& error) {
    throw Failure{FailureCodeFromErrno(error.error), location};
  }
}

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
  const auto text = [](const std::string& value) { return Quoted(MendedText(value)); };
  WriteLine(out, 2130, text(config.systemFile));
  WriteLine(out, 2140, Numbers({config.topEndFrequency}));
  WriteLine(out, 2150,
            Numbers({config.atten500FusedCh2, config.atten500P3Ch2, config.atten750FusedCh2,
                     config.atten750P3Ch2, config.inlineEqHiAtten, config.inlineEqLoAtten}));
  WriteLine(out, 2160, Numbers({config.twoPortSplitterLoss}));

  WriteLine(out, 2170, Numbers({config.dcCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.dcCount, config.dcs.capacity); ++i) {
    const DirectionalCoupler& dc = config.dcs[i];
    WriteLine(out, 2190, Numbers({dc.value, dc.hiLoss, dc.loLoss}));
  }

  WriteLine(out, 2220, Numbers({config.tapCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.tapCount, config.taps.capacity); ++i) {
    const Tap& tap = config.taps[i];
    WriteLine(
        out, 2240,
        Numbers({tap.value, tap.hiLoss4Port, tap.loLoss4Port, tap.hiLoss2Port, tap.loLoss2Port}));
  }

  WriteLine(out, 2270, Numbers({config.ampModuleCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.ampModuleCount, config.ampModules.capacity);
       ++i) {
    const AmplifierModule& module = config.ampModules[i];
    WriteLine(out, 2290, text(module.name));
    WriteLine(out, 2300, Numbers({module.number}));
  }

  WriteLine(out, 2330, Numbers({config.stationCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.stationCount, config.stations.capacity); ++i) {
    WriteLine(out, 2350, text(config.stations[i].name));
  }

  WriteLine(out, 2380,
            Numbers({config.feederLevelHi, config.feederLevelLo, config.trunkLevelHi,
                     config.trunkLevelLo}));
  WriteLine(out, 2390, Numbers({config.tapPortMinHi, config.tapPortMinLo}));

  WriteLine(out, 2400, Numbers({config.fwdEqCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.fwdEqCount, config.fwdEqs.capacity); ++i) {
    const ForwardEqualizer& eq = config.fwdEqs[i];
    WriteLine(out, 2420, text(eq.name) + ',' + Numbers({eq.hiAtten, eq.loAtten}));
  }

  WriteLine(out, 2450, Numbers({config.bridgerCount}));
  for (std::size_t i = 1; i <= EntriesInUse(config.bridgerCount, config.bridgers.capacity); ++i) {
    const BridgerSplitter& bridger = config.bridgers[i];
    WriteLine(out, 2470, text(bridger.id) + ',' + Numbers({bridger.hiAtten, bridger.loAtten}));
  }

  // The stamp is the last field: written whole, as nothing after it is ever read.
  WriteLine(out, 2590, Quoted(config.stampLine));
}

std::string ConfigFileText(const SystemConfig& config) {
  StringOutputFile out;
  WriteConfigFile(config, out);
  return out.Take();
}

}  // namespace vantorel
