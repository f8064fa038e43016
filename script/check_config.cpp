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

CheckReport CheckConfigAndBackup(FileSystem& files) {
  CheckReport report = CheckConfig(files);
  std::vector<std::string> lines = NameWarnings(files);
  if (lines.empty()) return report;
  if (report.status == ExitStatus::clean) report.status = ExitStatus::warnings;
  lines.insert(lines.end(), report.lines.begin(), report.lines.end());
  report.lines = std::move(lines);
  return report;
}

}  // namespace vantorel
