#include "script/check_config.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/number_text.h"
#include "script/check_backup.h"
#include "script/escaped_text.h"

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
    load_.fields.push_back({field.key, field.isText, field.location, field.start,
                            std::string(field.text), field.quoted});
    const CollectedField& collected = load_.fields.back();
    const std::size_t first = collected.text.find('\0');
    if (first == std::string::npos) return;
    if (load_.nulBytes.count == 0) load_.nulBytes.first = PositionIn(collected, first);
    load_.nulBytes.count += static_cast<std::uint64_t>(std::count(
        collected.text.begin() + static_cast<std::ptrdiff_t>(first), collected.text.end(), '\0'));
  }
  void Stopped(const ReadStop& stop) override { load_.stop = stop; }

 private:
  ObservedLoad& load_;
};

// What the fields read at `location` hold, in words.
std::string_view FieldsAt(int location) {
  const ConfigField* field = FirstFieldReadAt(location);
  return field != nullptr ? field->line->words : "a field";
}

// The meaning of the failure's code, and the system's own words where it gave a reason.
// `opened`: what stands in for the system's words where the file did not open, if anything.
std::string Reason(const ObservedLoad& load, std::string_view opened = {}) {
  std::string reason(FailureMeaning(*load.failure));
  if (!opened.empty()) {
    reason += " (" + std::string(opened) + ")";
  } else if (load.systemError != 0) {
    reason += " (" + std::string(std::strerror(load.systemError)) + ")";
  }
  return reason;
}

// Failures of the file operations themselves, not of what the file holds.
bool IsFileOperationFailure(FailureCode code) {
  return code != FailureCode::overflow && code != FailureCode::subscriptOutOfRange &&
         code != FailureCode::inputPastEnd;
}

// The error number of the first file operation that fails when "QKT.CNF" is opened and read
// through to its end once more; 0 when none fails this time.
int SystemErrorOfReading(FileSystem& files) {
  try {
    const std::unique_ptr<InputFile> in = files.OpenForReading(configFileName);
    char buffer[4096];
    while (in->Read(buffer, sizeof buffer) > 0) {
    }
  } catch (const FileError& error) {
    return error.error;
  }
  return 0;
}

// A load that failed on what the file holds: the part it read is read once more, for the NUL
// bytes in it (the field it was reading when it failed is in no field collected) and for how
// that field began.
void RereadToTheStop(FileSystem& files, ObservedLoad& load) {
  const ReadStop& stop = *load.stop;
  try {
    const std::unique_ptr<InputFile> in = files.OpenForReading(configFileName);
    ByteSource bytes(*in);
    NulBytes nulBytes;
    for (int byte = bytes.Peek();
         byte != ByteSource::end && bytes.Position().offset < stop.where.offset;
         bytes.Next(), byte = bytes.Peek()) {
      if (bytes.Position().offset == stop.fieldStart.offset) load.cutFieldQuoted = byte == '"';
      if (byte == 0 && nulBytes.count++ == 0) nulBytes.first = bytes.Position();
    }
    load.nulBytes = nulBytes;
  } catch (const FileError&) {
  }
}

std::string Where(const TextPosition& position) {
  return std::string(configFileName) + ":" + std::to_string(position.line) + ":" +
         std::to_string(position.column) + ": ";
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += EscapedText(text);
  quoted += '"';
  return quoted;
}

std::string Explanation(const ObservedLoad& load, const ReadStop& stop) {
  const Failure& failure = *load.failure;
  const std::string fields(FieldsAt(failure.location));
  const std::string last = load.fields.empty() ? "" : Quoted(load.fields.back().text);
  switch (failure.code) {
    case FailureCode::inputPastEnd:
      if (stop.where == stop.fieldStart) return "the file ends where " + fields + " should begin";
      return "the file ends inside the text of " + fields + " that begins at line " +
             std::to_string(stop.fieldStart.line) + ", column " +
             std::to_string(stop.fieldStart.column) +
             (load.cutFieldQuoted ? ": its closing double quote is missing"
                                  : ", before the comma or line end that would close it");
    case FailureCode::overflow:
      return "the number " + last + " of " + fields + " is too large for a Real";
    case FailureCode::subscriptOutOfRange:
      if (const ConfigField* count = FirstFieldReadAt(failure.location);
          count != nullptr && count->counted != nullptr) {
        return fields + " " + last + " is above the " + std::to_string(count->counted->capacity) +
               " entries its list holds";
      }
      return fields + " " + last + " is above its list's capacity";
    default:
      return "reading " + fields + " failed: " + Reason(load);
  }
}

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

Warning WarningAt(const TextPosition& where, const std::string& what, bool saveChanges) {
  return {Where(where) + "warning: " + what, saveChanges};
}

std::string NulBytesWarning(std::uint64_t count) {
  return "the file may be damaged: the part a load reads holds " + std::to_string(count) +
         (count == 1 ? " NUL byte" : " NUL bytes") + " (code 0), the first here";
}

// The value of `c` as a digit of `base`, or -1.
int DigitIn(char c, int base) {
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// The length of the longest beginning of `text` that has the form of a number (sign, digits,
// point, exponent with its digits; or & and a base's digits), 0 where it begins with none.
std::size_t NumberLength(std::string_view text) {
  std::size_t at = 0;
  const auto next = [&] { return at < text.size() ? text[at] : '\0'; };
  const auto digits = [&](int base) {
    const std::size_t from = at;
    while (at < text.size() && DigitIn(text[at], base) >= 0) ++at;
    return at - from;
  };
  if (next() == '&') {
    ++at;
    int base = 8;
    switch (next()) {
      case 'H':
      case 'h':
        base = 16;
        ++at;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++at;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++at;
        break;
      default:
        break;
    }
    return digits(base) > 0 ? at : 0;
  }
  if (next() == '+' || next() == '-') ++at;
  std::size_t mantissa = digits(10);
  if (next() == '.') {
    ++at;
    mantissa += digits(10);
  }
  if (mantissa == 0) return 0;
  const std::size_t beforeExponent = at;
  if (std::string_view("EeDd").find(next()) != std::string_view::npos) {
    ++at;
    if (next() == '+' || next() == '-') ++at;
    if (digits(10) == 0) return beforeExponent;
  }
  return at;
}

// Whether a text in the form of a number has a digit other than 0 before its exponent.
bool HasNonZeroDigit(std::string_view number) {
  if (number.front() == '&') {
    number.remove_prefix(1);
    if (!number.empty() && std::string_view("HhBbOoQq").find(number.front()) != number.npos) {
      number.remove_prefix(1);
    }
    return number.find_first_not_of('0') != number.npos;
  }
  return number.substr(0, number.find_first_of("EeDd")).find_first_of("123456789") != number.npos;
}

// What a save loses of a number field, in words, or nothing where the field is a number that
// the save only spells in its own way (9.99 saved as 9.989999771118164, 0450 as 450, an empty
// field as 0): a save writes the value read, and that text reads back as the same Real.
std::optional<std::string> NumberLoss(const CollectedField& field, const std::string& of) {
  constexpr std::string_view notTaken =
      "one a load does not take (more than 18 digits, an exponent out of range, more than 16 bits "
      "after &)";
  std::string_view text = field.text;
  text = text.substr(0, text.find_last_not_of('\t') + 1);  // tabs, as the blanks around fields
  if (text.empty()) return std::nullopt;
  const double read = ParseNumber(text);
  const auto saved = [&] {
    return ": a save writes " + Quoted(NumberText(StoreReal(read, field.location)));
  };
  const std::size_t length = NumberLength(text);
  if (length == 0) return "the field " + Quoted(text) + of + " holds no number" + saved();
  if (length < text.size()) {
    const std::string_view number = text.substr(0, length);
    std::string what = "the number " + Quoted(text) + of + " holds more than a number (" +
                       Quoted(text.substr(length)) + " after " + Quoted(number) + ")";
    // A letter of an exponent right after the number ("1E", "1.5dB") is taken for an exponent
    // without digits, which makes the whole field read as 0, not as the number before it.
    const double before = ParseNumber(number);
    if (read != before) {
      what += "; a load takes its " + Quoted(text.substr(length, 1)) +
              " for an exponent without digits and reads the field as " +
              NumberText(StoreReal(read, field.location)) + ", not " +
              NumberText(StoreReal(before, field.location));
    } else if (read == 0 && HasNonZeroDigit(number)) {
      what += ", and " + Quoted(number) + " is " + std::string(notTaken);
    }
    return what + saved();
  }
  if (read == 0 && HasNonZeroDigit(text)) {
    return "the number " + Quoted(text) + of + " is " + std::string(notTaken) + saved();
  }
  return std::nullopt;
}

}  // namespace

std::string_view CodeMeaning(FailureCode code) {
  switch (code) {
    case FailureCode::overflow:
      return "arithmetic overflow";
    case FailureCode::subscriptOutOfRange:
      return "a count above its list's capacity";
    case FailureCode::fileError:
      return "the system refused the file operation";
    case FailureCode::fileNotFound:
      return "file not found";
    case FailureCode::deviceIoError:
      return "device input/output error";
    case FailureCode::diskFull:
      return "disk full";
    case FailureCode::inputPastEnd:
      return "input past end";
    case FailureCode::tooManyFiles:
      return "too many files open";
    case FailureCode::diskWriteProtected:
      return "disk write-protected";
    case FailureCode::diskNotReady:
      return "disk not ready";
    case FailureCode::diskMediaError:
      return "disk media error";
    case FailureCode::pathFileAccessError:
      return "access refused";
  }
  return "failure";
}

std::string_view FailureMeaning(const Failure& failure) {
  if (failure.code == FailureCode::diskFull) {
    if (failure.systemError == EFBIG) return "file size limit (ulimit -f) reached";
    if (failure.systemError == EDQUOT) return "disk quota exceeded";
  }
  return CodeMeaning(failure.code);
}

ObservedLoad ObserveLoad(FileSystem& files) {
  ObservedLoad load;
  Recorder recorder(load);
  try {
    LoadedConfig read = LoadConfigFile(files, recorder);
    load.config = std::move(read.config);
    load.file = read.file;
  } catch (const Failure& failure) {
    load.failure = failure;
    if (!IsFileOperationFailure(failure.code)) {
      if (load.stop) RereadToTheStop(files, load);
    } else if (failure.code != FailureCode::fileNotFound) {
      load.systemError = SystemErrorOfReading(files);
    }
  }
  return load;
}

std::string FailureLine(const ObservedLoad& load, std::string_view notOpened) {
  const Failure& failure = *load.failure;
  const std::string report = "failure " + std::to_string(static_cast<int>(failure.code)) +
                             " in line# " + std::to_string(failure.location) + ": ";
  if (!load.stop) {  // nothing was read: the file did not open
    const std::string opening = std::string(configFileName) + ": " + report;
    if (failure.code == FailureCode::fileNotFound && notOpened.empty()) {
      return opening + "there is no " + configFileName +
             " in this directory (a run offers to create it)";
    }
    return opening + configFileName + " cannot be opened for reading: " + Reason(load, notOpened);
  }
  const ReadStop& stop = *load.stop;
  const bool atField =
      failure.code == FailureCode::overflow || failure.code == FailureCode::subscriptOutOfRange;
  return Where(atField ? stop.fieldStart : stop.where) + report + Explanation(load, stop);
}

std::vector<Warning> Warnings(const ObservedLoad& load) {
  std::vector<Warning> warnings;
  if (load.nulBytes.count > 0) {
    warnings.push_back(WarningAt(load.nulBytes.first, NulBytesWarning(load.nulBytes.count), false));
  }
  for (const CollectedField& field : load.fields) {
    std::vector<Warning> found;
    const auto tell = [&found, &field](const std::string& what, bool saveChanges) {
      found.push_back(WarningAt(field.start, what, saveChanges));
    };
    const std::string of = " of " + std::string(FieldsAt(field.location));
    if (!field.isText) {
      if (const std::optional<std::string> loss = NumberLoss(field, of)) tell(*loss, true);
    } else if (field.location != stampReadLocation) {  // every save writes a new stamp
      const std::string text = "the text " + Quoted(field.text) + of;
      if (field.text.size() >= maxFieldLength) {
        tell(text + " is cut at " + std::to_string(maxFieldLength) +
                 " characters, the rest read as the next field; a save keeps the first " +
                 std::to_string(maxFieldLength - 1),
             true);
      }
      if (field.text.find('"') != std::string::npos) {
        tell(text + " holds a double quote, which a save writes as an apostrophe", true);
      }
      if (HoldsControlCharacter(field.text)) {
        tell(text +
                 " holds a control character, which the screens show as a symbol and no key "
                 "can type",
             false);  // a save writes it back as it is
      }
    }
    if (field.text.find('\0') == std::string::npos) {
      warnings.insert(warnings.end(), found.begin(), found.end());
    } else {
      // Told of by the NUL bytes' warning, which still counts what a save would not keep.
      for (const Warning& each : found) warnings.front().saveChanges |= each.saveChanges;
    }
  }
  if (load.stop && load.stop->bytesLeft > 0) {
    const std::uint64_t count = load.stop->bytesLeft;
    warnings.push_back(WarningAt(load.stop->where,
                                 (load.stop->atLeast ? "at least " : "") + std::to_string(count) +
                                     (count == 1 ? " byte" : " bytes") +
                                     " after the stamp's line, never read, which a save drops",
                                 true));
  }
  return warnings;
}

bool HoldsNoNumber(const CollectedField& field) {
  if (field.isText) return false;
  std::string_view text = field.text;
  text = text.substr(0, text.find_last_not_of('\t') + 1);
  return !text.empty() && NumberLength(text) == 0;
}

std::string NoNumberWarning(const CollectedField& field, std::string_view key) {
  return std::to_string(field.start.line) + ":" + std::to_string(field.start.column) + ": " +
         std::string(key) + ": the field " + Quoted(field.text) +
         " holds no number; it reads, and is shown, as 0 (--check tells more)";
}

bool SaveChangesField(const CollectedField& field) {
  if (!field.isText) return NumberLoss(field, {}).has_value();
  if (field.location == stampReadLocation) return false;
  return field.text.size() >= maxFieldLength || field.text.find('"') != std::string::npos;
}

CheckReport CheckConfig(FileSystem& files) {
  const ObservedLoad load = ObserveLoad(files);
  CheckReport report;
  const std::string name = std::string(configFileName) + ": ";
  if (load.failure) {
    report.status = CheckStatus::loadFails;
    if (load.nulBytes.count > 0) {
      report.lines.push_back(Where(load.nulBytes.first) +
                             "warning: " + NulBytesWarning(load.nulBytes.count));
    }
    const std::string notOpened = NotOpenedReason(files, configFileName, load);
    std::string summary = "does not load: a run would end with this failure report";
    if (load.failure->code == FailureCode::fileNotFound && !load.stop) {
      summary = notOpened.empty() ? "does not exist; nothing was changed"
                                  : "leads to no file; nothing was changed";
    }
    report.lines.insert(report.lines.end(), {FailureLine(load, notOpened), name + summary});
    return report;
  }
  const std::vector<Warning> warnings = Warnings(load);
  if (warnings.empty()) {
    report.lines.push_back(name + "loads cleanly; a save keeps every value as it is");
    return report;
  }
  report.status = CheckStatus::warnings;
  bool saveChanges = false;
  for (const Warning& warning : warnings) {
    report.lines.push_back(warning.line);
    saveChanges |= warning.saveChanges;
  }
  const std::size_t count = warnings.size();
  report.lines.push_back(name + "loads, with " + std::to_string(count) +
                         (count == 1 ? " warning" : " warnings") +
                         (saveChanges ? ": a save would not write back what the file holds"
                                      : "; a save keeps every value as it is"));
  return report;
}

}  // namespace vantorel
