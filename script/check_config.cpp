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

// What the fields read at `location` hold, in words.
std::string_view FieldsAt(int location) {
  const ConfigField* field = FirstFieldReadAt(location);
  return field != nullptr ? field->line->words : "a field";
}

// The meaning of the failure's code, and the system's own words where it gave a reason (a file
// that is not there has none to add). `opened`: what stands in for the system's words where the
// file did not open, if anything.
std::string Reason(const Failure& failure, std::string_view opened = {}) {
  std::string reason(FailureMeaning(failure));
  if (!opened.empty()) {
    reason += " (" + std::string(opened) + ")";
  } else if (failure.systemError != 0 && failure.code != FailureCode::fileNotFound) {
    reason += " (" + std::string(std::strerror(failure.systemError)) + ")";
  }
  return reason;
}

// The file as a message names it: as the caller shows it, or else by the name it was loaded by.
std::string_view ShownName(const ObservedLoad& load, std::string_view shownName) {
  return shownName.empty() ? std::string_view(load.name) : shownName;
}

LineAndColumn PlaceOf(const TextPosition& position) {
  return {position.line, position.column};
}

std::string Where(std::string_view shownName, const TextPosition& position) {
  return std::string(shownName) + ":" + std::to_string(position.line) + ":" +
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
             (stop.cutQuoted ? ": its closing double quote is missing"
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
      return "reading " + fields + " failed: " + Reason(failure);
  }
}

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

Warning WarningAt(std::string_view shownName, const TextPosition& where, const std::string& what,
                  bool saveChanges) {
  return {Where(shownName, where) + "warning: " + what, saveChanges};
}

std::string LongStamp(const WrittenText& written) {
  return "the stamp, of " + std::string(written.atLeast ? "at least " : "") +
         std::to_string(written.length) + " characters, is longer than the " +
         std::to_string(maxFieldLength) +
         " that a load reads: the rest of its line is never read, and a save writes a new stamp";
}

// A text that a load cuts, the likely cause of a failure after it.
std::string CutText(const WrittenText& written) {
  return "a text of " + std::string(written.atLeast ? "at least " : "") +
         std::to_string(written.length) + " characters; a load takes its first " +
         std::to_string(maxFieldLength) + " and reads the rest as the following fields";
}

std::string NulBytesWarning(std::uint64_t count) {
  return "the file may be damaged: the part a load reads holds " + std::to_string(count) +
         (count == 1 ? " NUL byte" : " NUL bytes") + " (code 0), the first here";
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
  const NumberScan scan = ScanNumber(text);
  const double read = scan.value;
  const auto saved = [&] {
    return ": a save writes " + Quoted(NumberText(StoreReal(read, field.location)));
  };
  const std::size_t length = scan.length;
  if (length == 0) return "the field " + Quoted(text) + of + " holds no number" + saved();
  const bool notTakenDigits = scan.outOfRange && scan.nonZero;  // read as 0, not as themselves
  if (length < text.size()) {
    const std::string_view number = text.substr(0, length);
    std::string what = "the number " + Quoted(text) + of + " holds more than a number (" +
                       Quoted(text.substr(length)) + " after " + Quoted(number) + ")";
    // A letter of an exponent right after the number ("1E", "1.5dB") is taken for an exponent
    // without digits, which makes the whole field read as 0, not as the number before it.
    const double before = ScanNumber(number).value;
    if (read != before) {
      what += "; a load takes its " + Quoted(text.substr(length, 1)) +
              " for an exponent without digits and reads the field as " +
              NumberText(StoreReal(read, field.location)) + ", not " +
              NumberText(StoreReal(before, field.location));
    } else if (notTakenDigits) {
      what += ", and " + Quoted(number) + " is " + std::string(notTaken);
    }
    return what + saved();
  }
  if (notTakenDigits) {
    return "the number " + Quoted(text) + of + " is " + std::string(notTaken) + saved();
  }
  return std::nullopt;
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

std::string FailureLine(const ObservedLoad& load, std::string_view notOpened,
                        std::string_view shownName) {
  const Failure& failure = *load.failure;
  const std::string_view shown = ShownName(load, shownName);
  if (!load.stop) {  // nothing was read: the file did not open
    if (failure.code == FailureCode::fileNotFound && notOpened.empty()) {
      // Only the run's own file is offered to be made.
      if (failure.path != configFileName)
        return FailureText(failure, shown, "there is no such file");
      return FailureText(failure, shown,
                         "there is no " + std::string(configFileName) +
                             " in this directory (a run offers to create it)");
    }
    return FailureText(
        failure, shown,
        std::string(shown) + " cannot be opened for reading: " + Reason(failure, notOpened));
  }
  const ReadStop& stop = *load.stop;
  const bool atField =
      failure.code == FailureCode::overflow || failure.code == FailureCode::subscriptOutOfRange;
  return FailureText(failure, shown, Explanation(load, stop),
                     PlaceOf(atField ? stop.fieldStart : stop.where));
}

std::vector<Warning> Warnings(const ObservedLoad& load, std::string_view shownName) {
  const std::string_view shown = ShownName(load, shownName);
  std::vector<Warning> warnings;
  if (load.nulBytes.count > 0) {
    warnings.push_back(
        WarningAt(shown, load.nulBytes.first, NulBytesWarning(load.nulBytes.count), false));
  }
  for (const CollectedField& field : load.fields) {
    std::vector<Warning> found;
    const auto tell = [&found, &field, shown](const std::string& what, bool saveChanges) {
      found.push_back(WarningAt(shown, field.start, what, saveChanges));
    };
    const std::string of = " of " + std::string(FieldsAt(field.location));
    if (!field.isText) {
      if (const std::optional<std::string> loss = NumberLoss(field, of)) tell(*loss, true);
    } else if (field.location == stampReadLocation) {
      // Every save writes a new stamp: what a load leaves of a long one is no setting lost.
      if (field.written) tell(LongStamp(*field.written), false);
    } else {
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
  // After a long stamp, the rest of its line is told of with it: what follows its line counts.
  std::uint64_t count = load.stop ? load.stop->bytesLeft : 0;
  TextPosition after = load.stop ? load.stop->where : TextPosition{};
  const CollectedField* stamp = load.fields.empty() ? nullptr : &load.fields.back();
  if (!load.failure && load.stop && stamp != nullptr && stamp->location == stampReadLocation &&
      stamp->written && !load.stop->atLeast && stamp->text.find('\0') == std::string::npos) {
    const std::uint64_t end = load.stop->where.offset + count;
    count = end > stamp->written->lineEnd ? end - stamp->written->lineEnd : 0;
    after = {stamp->start.line + 1, 1, stamp->written->lineEnd};
  }
  if (load.stop && count > 0) {
    warnings.push_back(WarningAt(shown, after,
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
  // The load scanned the whole field; tabs after it do not change where a number ends.
  return !text.empty() && field.number.length == 0;
}

std::string NoNumberWarning(const CollectedField& field, std::string_view key) {
  return std::to_string(field.start.line) + ":" + std::to_string(field.start.column) + ": " +
         std::string(key) + ": the field " + Quoted(field.text) +
         " holds no number; it reads, and is shown, as 0 (--check tells more)";
}

std::optional<std::string> TextNotLoadedBack(const CollectedField& field) {
  if (!field.isText || field.location == stampReadLocation) return std::nullopt;
  if (field.text.find('"') != std::string::npos) return "holds a double quote";
  if (field.text.find('\0') != std::string::npos) return "holds a NUL byte";
  if (field.text.size() >= maxFieldLength) {
    return "is of " + std::to_string(field.text.size()) + " characters, more than the " +
           std::to_string(maxFieldLength - 1) + " that";
  }
  return std::nullopt;
}

std::string NotLoadedBackWarning(const CollectedField& field, std::string_view key) {
  const std::optional<std::string> why = TextNotLoadedBack(field);
  const std::string what = why.value_or("");
  // "more than the 254 that --load takes back", "a double quote, which --load does not take back"
  const std::string tail =
      what.ends_with(" that") ? " --load takes back" : ", which --load does not take back";
  return std::to_string(field.start.line) + ":" + std::to_string(field.start.column) + ": " +
         std::string(key) + ": the text " + Quoted(field.text) + " " + what + tail +
         " (--check tells more)";
}

bool SaveChangesField(const CollectedField& field) {
  if (!field.isText) {
    // From the load's own reading of the number: a field that is more than a number, none,
    // or one the reader does not take (NumberLoss tells which, reading it again).
    const std::size_t end = field.text.find_last_not_of('\t') + 1;  // tabs, as blanks around it
    if (end == 0) return false;
    const NumberScan& number = field.number;
    return number.length == 0 || number.length < end || (number.outOfRange && number.nonZero);
  }
  if (field.location == stampReadLocation) return false;
  return field.text.size() >= maxFieldLength || field.text.find('"') != std::string::npos;
}

CheckReport CheckConfig(FileSystem& files) {
  const ObservedLoad load = ObserveLoad(files);
  CheckReport report;
  const std::string name = std::string(configFileName) + ": ";
  if (load.failure) {
    report.status = ExitStatus::loadFails;
    if (load.nulBytes.count > 0) {
      report.lines.push_back(Where(load.name, load.nulBytes.first) +
                             "warning: " + NulBytesWarning(load.nulBytes.count));
    }
    // A text too long to be read whole makes the fields after it read what it holds.
    for (const CollectedField& field : load.fields) {
      if (field.written && field.location != stampReadLocation) {
        report.lines.push_back(Where(load.name, field.start) +
                               "warning: " + CutText(*field.written));
      }
    }
    const std::string notOpened = NotOpenedReason(files, load.name, load);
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
  report.status = ExitStatus::warnings;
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
