/*
 * Performs one load of the configuration while recording its fields, then turns the record into
 * report lines. CheckConfig calls ObserveLoad, which hands LoadConfig a Recorder that fills an
 * ObservedLoad; a record with a failure goes to FailureLine, one without to WarningLines, and a
 * summary line follows unless the file is judged by that summary alone. FailureLine and its
 * helpers dereference `failure`, so it must be set before they are called. An empty `stop` tells a
 * file that did not open from one whose reading broke off.
 */
#include "control/check_config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/number_text.h"
#include "control/escaped_text.h"

namespace vantorel {

namespace {

// Keeps a copy of every field and the end of the reading.
class Recorder final : public FieldObserver {
 public:
  explicit Recorder(ObservedLoad& load) : load_(load) {}
  void Collected(const FieldRead& field) override {
    load_.fields.push_back({field.isText, field.location, field.start, std::string(field.text)});
  }
  void Stopped(const ReadStop& stop) override { load_.stop = stop; }

 private:
  // Owned by ObserveLoad and must outlive the recorder. Writing straight into it keeps the fields
  // collected before LoadConfig throws.
  ObservedLoad& load_;
};

// What the fields read at `location` hold, in words.
std::string_view FieldsAt(int location) {
  const LayoutLine* line = LayoutLineAt(location);
  return line != nullptr ? line->line.words : "a field";
}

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
  // Reached only by a value without a case above. The switch has no default, so a compiler can
  // warn when a new enumerator is not handled.
  return "failure";
}

// The meaning of the failure's code, and the system's own words where it gave a reason.
std::string Reason(const ObservedLoad& load) {
  std::string reason(CodeMeaning(load.failure->code));
  // The text is copied at once because a later strerror call may overwrite its buffer.
  if (load.systemError != 0) reason += " (" + std::string(std::strerror(load.systemError)) + ")";
  return reason;
}

// Failures of the file operations themselves, not of what the file holds.
bool IsFileOperationFailure(FailureCode code) {
  // Told by exclusion: a code added to FailureCode later counts as a file operation's failure
  // unless it is named here.
  return code != FailureCode::overflow && code != FailureCode::subscriptOutOfRange &&
         code != FailureCode::inputPastEnd;
}

// The error number of the first file operation that fails when "QKT.CNF" is opened and read
// through to its end once more; 0 when none fails this time.
int SystemErrorOfReading(FileSystem& files) {
  // The bytes are thrown away, since only a FileError matters here. A fault that has passed by the
  // second reading gives 0, and Reason then leaves out the system's words.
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
  // Takes the last collected field for the one that failed, which relies on the reader handing a
  // field to the observer before its value is converted or checked.
  const std::string last = load.fields.empty() ? "" : Quoted(load.fields.back().text);
  switch (failure.code) {
    case FailureCode::inputPastEnd:
      // Equal positions mean that nothing of the field was read; otherwise its text had begun and
      // the file ended before the closing quote.
      if (stop.where == stop.fieldStart) return "the file ends where " + fields + " should begin";
      return "the file ends inside the text of " + fields + " that begins at line " +
             std::to_string(stop.fieldStart.line) + ", column " +
             std::to_string(stop.fieldStart.column) + ": its closing double quote is missing";
    case FailureCode::overflow:
      return "the number " + last + " of " + fields + " is too large for a Real";
    case FailureCode::subscriptOutOfRange:
      // With a capacity of 20 and a field text of 21, the line ends in "21" is above the 20
      // entries its list holds.
      if (const LayoutLine* count = LayoutLineAt(failure.location)) {
        return fields + " " + last + " is above the " + std::to_string(count->capacity) +
               " entries its list holds";
      }
      return fields + " " + last + " is above its list's capacity";
    default:
      return "reading " + fields + " failed: " + Reason(load);
  }
}

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // A plain char may be signed: without the cast, byte 0xE9 would be negative and count as below
    // 32.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

}  // namespace

ObservedLoad ObserveLoad(FileSystem& files) {
  ObservedLoad load;
  Recorder recorder(load);
  try {
    // When this throws, `config` keeps its default value, while `fields` and `stop` hold whatever
    // the recorder had received by then.
    load.config = LoadConfig(files, recorder);
  } catch (const Failure& failure) {
    load.failure = failure;
    // The file is read again only where the code leaves the system's reason open; fileNotFound
    // already names it.
    if (IsFileOperationFailure(failure.code) && failure.code != FailureCode::fileNotFound) {
      load.systemError = SystemErrorOfReading(files);
    }
  }
  return load;
}

std::string FailureLine(const ObservedLoad& load) {
  const Failure& failure = *load.failure;
  const std::string report = "failure " + std::to_string(static_cast<int>(failure.code)) +
                             " in line# " + std::to_string(failure.location) + ": ";
  if (!load.stop) {  // nothing was read: the file did not open
    const std::string opening = std::string(configFileName) + ": " + report;
    if (failure.code == FailureCode::fileNotFound) {
      return opening + "there is no " + configFileName +
             " in this directory (a run offers to create it)";
    }
    return opening + configFileName + " cannot be opened for reading: " + Reason(load);
  }
  const ReadStop& stop = *load.stop;
  // These two codes concern the value of a field, so the report points at the field's beginning;
  // the others point at the place where the reading stopped.
  const bool atField =
      failure.code == FailureCode::overflow || failure.code == FailureCode::subscriptOutOfRange;
  return Where(atField ? stop.fieldStart : stop.where) + report + Explanation(load, stop);
}

std::vector<std::string> WarningLines(const ObservedLoad& load) {
  std::vector<std::string> lines;
  const auto warn = [&lines](const TextPosition& where, const std::string& what) {
    lines.push_back(Where(where) + "warning: " + what);
  };
  for (const CollectedField& field : load.fields) {
    const std::string of = " of " + std::string(FieldsAt(field.location));
    if (!field.isText) {
      // Takes the text through its value and back, as a load and a save would. The comparison is
      // of texts, not values: if NumberText writes five as 5, a 5.0 in the file is reported
      // although the number is equal.
      const std::string saved = NumberText(StoreReal(ParseNumber(field.text), field.location));
      if (saved != field.text) {
        warn(field.start,
             "the number " + Quoted(field.text) + of + " is saved as " + Quoted(saved));
      }
      continue;
    }
    if (field.location == stampReadLocation) continue;  // every save writes a new stamp
    const std::string text = "the text " + Quoted(field.text) + of;
    // The limit itself is already too long: with a maxFieldLength of 255, a text of 254 characters
    // passes, while one of 255 is reported and a save keeps 254. This test and the two below are
    // independent, so one text can give three warnings.
    if (field.text.size() >= maxFieldLength) {
      warn(field.start,
           text + " is cut at " + std::to_string(maxFieldLength) +
               " characters, the rest read as the next field; a save keeps the first " +
               std::to_string(maxFieldLength - 1));
    }
    if (field.text.find('"') != std::string::npos) {
      warn(field.start, text + " holds a double quote, which a save writes as an apostrophe");
    }
    if (HoldsControlCharacter(field.text)) {
      warn(field.start,
           text +
               " holds a control character, which the screens show as a symbol and no key "
               "can type");
    }
  }
  // `bytesLeft` may be a lower bound, which `atLeast` marks; the wording then says so instead of
  // giving the count as exact.
  if (load.stop && load.stop->bytesLeft > 0) {
    const std::uint64_t count = load.stop->bytesLeft;
    warn(load.stop->where, (load.stop->atLeast ? "at least " : "") + std::to_string(count) +
                               (count == 1 ? " byte" : " bytes") +
                               " after the stamp's line, never read, which a save drops");
  }
  return lines;
}

CheckReport CheckConfig(FileSystem& files) {
  const ObservedLoad load = ObserveLoad(files);
  CheckReport report;
  const std::string name = std::string(configFileName) + ": ";
  if (load.failure) {
    report.status = CheckStatus::loadFails;
    report.lines = {FailureLine(load),
                    name + (load.failure->code == FailureCode::fileNotFound && !load.stop
                                ? "does not exist; nothing was changed"
                                : "does not load: a run would end with this failure report")};
    return report;
  }
  report.lines = WarningLines(load);
  if (report.lines.empty()) {
    report.lines.push_back(name + "loads cleanly; a save keeps every value as it is");
    return report;
  }
  report.status = CheckStatus::warnings;
  // Counted before the summary is added, so that it does not count itself. Lines that
  // CheckConfigAndBackup later puts in front are not in this number either.
  const std::size_t count = report.lines.size();
  report.lines.push_back(name + "loads, with " + std::to_string(count) +
                         (count == 1 ? " warning" : " warnings") +
                         ": a save would not write back what the file holds");
  return report;
}

}  // namespace vantorel
