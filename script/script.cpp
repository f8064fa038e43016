#include "script/script.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/failure.h"
#include "config/save_history.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/edit_command.h"
#include "script/edit_form.h"
#include "script/escaped_text.h"
#include "script/history_command.h"
#include "script/json_load.h"
#include "script/json_schema.h"
#include "script/link_refusal.h"
#include "script/print_config.h"
#include "script/run_lock.h"
#include "script/script_changes.h"
#include "storage/path_name.h"

namespace vantorel {

namespace {

// A text from a command line or a file as a message shows it: in the locale's encoding, what
// cannot be shown escaped, and cut after its first 80 characters.
std::string Shown(std::string_view text, const TextEncoding& encoding) {
  constexpr std::size_t longest = 80;
  return MessageText(text, encoding, longest);
}

// A number of seconds as a message shows it: "60", "0.5".
std::string NumberShown(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// A failed load's line, the file named as the operator named it; for one that is no regular
// file, what stands there is the reason rather than the system's error.
std::string LoadFailureLine(const ScriptContext& context, const ObservedLoad& load) {
  return FailureLine(load, NotOpenedReason(context.files, load.name, load),
                     ShownPath(context, load.name));
}

// A name as the messages of `context` show it.
std::function<std::string(std::string_view)> Shown(const ScriptContext& context) {
  return [&context](std::string_view name) { return ShownPath(context, name); };
}

// Adds the refusal of a "QKT.CNF" whose links a command that writes does not follow, before it
// locks or loads anything through them; true where it is refused.
bool RefusedByLink(ScriptContext& context, Refusals& refusals) {
  const std::optional<RefusedLink> refused = LinkRefusedToWrite(context.files);
  if (!refused) return false;
  refusals.Add(ExitStatus::fileTrouble,
               LinkRefusalLine(LinkRefusalAtLoad(*refused), Shown(context)));
  return true;
}

bool IsMissing(const ObservedLoad& load) {
  return load.failure && load.failure->code == FailureCode::fileNotFound && !load.stop;
}

// The value of `key` as KEY=VALUE lines hold it.
std::string ValueText(const SystemConfig& config, const ConfigKey& key,
                      const TextEncoding& encoding) {
  if (HoldsNumber(*key.field)) return ShortestNumberText(NumberOf(config, key));
  return KeysText(TextOf(config, key), encoding);
}

std::string KeyLine(const SystemConfig& config, const ConfigKey& key,
                    const TextEncoding& encoding) {
  return KeyName(key) + "=" + ValueText(config, key, encoding);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

void ReadChange(std::string_view request, const std::string& where, bool stampPassed,
                const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals) {
  const std::size_t equals = request.find('=');
  if (equals == std::string_view::npos) {
    refusals.Add(ExitStatus::badRequest,
                 where + Shown(request, encoding) + ": a change must be KEY=VALUE");
    return;
  }
  const std::string_view name = Trimmed(request.substr(0, equals));
  const std::string_view value = request.substr(equals + 1);
  // Shown only in a refusal: a change that is taken converts no text of the locale.
  const auto shownKey = [&] { return where + Shown(name, encoding) + ": "; };
  const KeyLookup lookup = FindKey(name);
  if (!lookup.key) {
    refusals.Add(ExitStatus::badRequest, shownKey() + lookup.reason);
    return;
  }
  const ConfigKey& key = *lookup.key;
  Change change{where, key, 0, {}, {}};
  std::string reason;
  switch (key.field->kind) {
    case FieldKind::stamp:
      if (!stampPassed) reason = "every save writes the stamp; it cannot be set";
      if (stampPassed) return;
      break;
    case FieldKind::text: {
      TextValue text = ReadScriptText(value, encoding);
      if (text.bytes) change.text = std::move(*text.bytes);
      reason = text.reason;
      break;
    }
    case FieldKind::number:
    case FieldKind::count: {
      const NumberValue number = ReadScriptNumber(value);
      if (number.value) change.number = *number.value;
      reason = number.reason;
      if (number.value && key.field->kind == FieldKind::count) {
        const NumberValue count = ScriptCount(number, *key.field->counted);
        if (!count.value)
          change.countRefusal = shownKey() + count.reason + " ('" + Shown(value, encoding) + "')";
      }
      break;
    }
  }
  if (!reason.empty()) {
    const bool stamp = key.field->kind == FieldKind::stamp;
    refusals.Add(ExitStatus::badRequest,
                 shownKey() + reason + (stamp ? "" : " ('" + Shown(value, encoding) + "')"));
    return;
  }
  changes.push_back(std::move(change));
}

void ReadChangeLines(std::string_view text, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals,
                     std::size_t linesBefore) {
  std::size_t lineNumber = linesBefore;
  // A byte-order mark that an editor put before the first line is no part of it.
  const std::size_t textStart = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t start = textStart; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    ReadChange(line.substr(first), shownName + ":" + std::to_string(lineNumber) + ": ", true,
               encoding, changes, refusals);
  }
}

namespace {

// The whole content of `name` ("-": the standard input), or nothing with `error` set (EFBIG for
// one beyond maxRequestBytes, such as a device that never ends: a regular file that is larger
// is refused from its size, unread).
std::optional<std::string> ReadRequestFile(ScriptContext& context, const std::string& name,
                                           int& error) {
  if (name == "-") {
    error = EIO;
    std::optional<std::string> input = context.readInput ? context.readInput(error) : std::nullopt;
    if (input && input->size() > maxRequestBytes) {
      error = EFBIG;
      input.reset();
    }
    return input;
  }
  const Opened<InputFile> in = context.files.OpenForReading(name);
  if (!in.file) {
    error = in.error;
    return std::nullopt;
  }
  // A file that says it is larger is refused before a byte of it is read.
  if (const std::optional<std::uint64_t> size = in.file->BytesLeft();
      size && *size > maxRequestBytes) {
    error = EFBIG;
    return std::nullopt;
  }
  try {
    std::string bytes;
    char buffer[8192];
    while (std::size_t n = in.file->Read(buffer, sizeof buffer)) {
      bytes.append(buffer, n);
      if (bytes.size() > maxRequestBytes) {
        error = EFBIG;
        return std::nullopt;
      }
    }
    return bytes;
  } catch (const FileError& failed) {
    error = failed.error;
    return std::nullopt;
  }
}

// The changes of --set's operands or of the lines of --load's file.
std::vector<Change> ReadChanges(const Options& options, ScriptContext& context,
                                Refusals& refusals) {
  std::vector<Change> changes;
  if (options.command == Command::set) {
    for (const std::string& request : options.operands) {
      ReadChange(request, {}, false, context.encoding, changes, refusals);
    }
    return changes;
  }
  const std::string& name = options.commandFile;
  int error = 0;
  const std::optional<std::string> text = ReadRequestFile(context, name, error);
  const std::string shownName = name == "-" ? "standard input" : ShownPath(context, name);
  if (!text) {
    // A file of changes is a regular file (a pipe or a device is read as the standard input).
    const std::string notOpened =
        name != "-" ? NotOpenedReason(context.files, name, error) : std::string();
    std::string reason = notOpened.empty() ? std::string(std::strerror(error)) : notOpened;
    if (error == EPERM && !notOpened.empty()) reason += " (--load - reads the standard input)";
    if (error == EFBIG) {
      reason = "larger than " + std::to_string(maxRequestBytes >> 20) + " MB (" +
               std::to_string(maxRequestBytes) + " bytes), the most a file of changes may hold";
    }
    refusals.Add(ExitStatus::fileTrouble, shownName + ": cannot be read: " + reason);
    return changes;
  }
  // Neither form is read in UTF-16 or UTF-32, which an editor may have saved.
  if (const std::optional<std::string> wide = WideUnicodeText(*text)) {
    refusals.Add(ExitStatus::badRequest,
                 shownName + ": in " + *wide +
                     ", which --load does not read: JSON is read in UTF-8, key lines in the "
                     "locale's encoding");
    return changes;
  }
  // The document that --print=json prints, or key lines.
  if (IsJsonDocument(*text)) {
    ReadJsonChanges(*text, shownName, context.encoding, changes, refusals);
  } else {
    ReadChangeLines(*text, shownName, context.encoding, changes, refusals);
  }
  return changes;
}

// The first setting, of those the command does not set (`named`), that a save would not write
// back as the file `load` read holds it (a text with a double quote or too long to read back
// whole, a number field that holds more than a number or none), or nothing.
std::optional<ConfigKey> SettingASaveChanges(const ObservedLoad& load,
                                             const std::vector<ConfigKey>& named) {
  for (const CollectedField& field : load.fields) {
    if (!SaveChangesField(field)) continue;
    if (std::find(named.begin(), named.end(), field.key) == named.end()) return field.key;
  }
  return std::nullopt;
}

// One line for standard error for each setting of `load`, of those in `only` where given, whose
// field in the file `name` holds no number (N/A): the record holds it as 0, and so does what a
// command prints of it.
std::string NoNumberLines(const ObservedLoad& load, const std::string& shown,
                          const std::vector<ConfigKey>* only = nullptr) {
  std::string lines;
  for (const CollectedField& field : load.fields) {
    if (!HoldsNoNumber(field)) continue;
    if (only && std::find(only->begin(), only->end(), field.key) == only->end()) continue;
    lines += programName + shown + ":" + NoNumberWarning(field, KeyName(field.key)) + "\n";
  }
  return lines;
}

// One line for standard error for each text of `load` that --print=keys and --print=json print
// but --load cannot take back (a double quote, a NUL byte, more than 254 characters), as an old
// file may hold it: the output stands, and its status tells of them.
std::string NotLoadedBackLines(const ObservedLoad& load, const std::string& shown) {
  std::string lines;
  for (const CollectedField& field : load.fields) {
    if (!TextNotLoadedBack(field)) continue;
    lines += programName + shown + ":" + NotLoadedBackWarning(field, KeyName(field.key)) + "\n";
  }
  return lines;
}

// The outcome of a command that printed `out`, with the lines of settings that hold no number:
// its output stands, and its status tells of them.
ScriptOutcome PrintedWith(std::string out, std::string noNumbers, int status = 0) {
  const int warned = StatusOf(ExitStatus::warnings);
  return {noNumbers.empty() ? status : warned, std::move(out), std::move(noNumbers)};
}

}  // namespace

std::optional<Base> LoadBase(const Options& options, ScriptContext& context, Refusals& refusals,
                             const std::optional<std::vector<ConfigKey>>& named) {
  if (RefusedByLink(context, refusals)) return std::nullopt;
  const ObservedLoad load = ObserveLoad(context.files);
  if (!load.failure) {
    const std::optional<ConfigKey> key = named ? SettingASaveChanges(load, *named) : std::nullopt;
    if (key) {
      refusals.Add(ExitStatus::warnings,
                   ShownPath(context, configFileName) + ": a save would change " + KeyName(*key) +
                       ", which this command does not name (--check tells more)");
      return std::nullopt;
    }
    Base base{load.config, false, load.file, {}};
    for (const CollectedField& field : load.fields) {
      if (SaveChangesField(field)) base.changedBySave.push_back(field.key);
    }
    return base;
  }
  if (IsMissing(load)) {
    // A dangling link is no missing file: what it should lead to is not made through it.
    if (MissingLinkTarget(context.files, configFileName)) {
      refusals.Add(ExitStatus::fileTrouble,
                   LoadFailureLine(context, load) +
                       (options.create ? "; --create makes no file through a dangling link" : ""));
      return std::nullopt;
    }
    if (options.create) return Base{SystemConfig{}, true, LoadedFile{}, {}};
    refusals.Add(ExitStatus::fileTrouble,
                 LoadFailureLine(context, load) + "; --create makes a new one");
    return std::nullopt;
  }
  if (!named) return Base{std::nullopt, false, std::nullopt, {}};
  refusals.Add(ExitStatus::fileTrouble, LoadFailureLine(context, load));
  return std::nullopt;
}

bool TakeLock(const Options& options, ScriptContext& context, DirectoryLock& lock,
              Refusals& refusals) {
  if (RefusedByLink(context, refusals)) return false;
  const std::optional<LockHolder> holder = lock.TakeWaiting(LockPatience(options));
  if (!holder) {
    RemoveStaleTemporaries(context.files, lock);
    RemoveUnchangedForms(context.files, lock, ::geteuid());
    return true;
  }
  std::string what = "another run holds the lock of this directory";
  if (options.waitSeconds) what += " (after a wait of " + NumberShown(*options.waitSeconds) + " s)";
  refusals.Add(ExitStatus::locked,
               FailureText(LockRefusal(), ShownPath(context, configFileName), what));
  refusals.Note(LockRefusalLine(*holder));
  return false;
}

namespace {

// Saves `next` over the base as one save; the outcome of the whole command.
ScriptOutcome Save(const Options& options, ScriptContext& context, const Base& base,
                   SystemConfig next, Refusals& refusals) {
  // A file that did not load has no settings to show as old ones: only the new ones are shown.
  std::vector<std::string> changes;
  if (base.config) changes = DiffLines(*base.config, next, false, context.encoding);
  if (!base.config) {
    ForEachKeyInUse(next, [&](const ConfigKey& key) {
      if (key.field->kind != FieldKind::stamp)
        changes.push_back("+" + KeyLine(next, key, context.encoding));
    });
  }
  if (changes.empty() && base.config && !base.missing) return {};  // nothing to save
  if (options.dryRun) return {StatusOf(ExitStatus::done), JoinedLines(changes), {}};
  next.stampLine = StampLine(context.today(), next.systemFile);
  SaveFileResult result;
  const bool firstSave = !BackupNameTaken(context.files);
  try {
    result = SaveWithHistory(context.files, next, base.loaded, SaveOrigin(options),
                             base.config ? &*base.config : nullptr);
  } catch (const Failure& failure) {
    // A file that someone else changed is the failure itself (51, which the system did not
    // refuse): it is named as such, and the file is theirs, not unchanged.
    const bool changed = failure.code == FailureCode::fileError && base.loaded &&
                         ChangedSinceLoaded(context.files, *base.loaded);
    const std::string shownFile = ShownPath(context, configFileName);
    // A link put under "QKT.CNF" since the load, which the save refused to follow, is named.
    std::optional<RefusedLink> refused;
    if (failure.code == FailureCode::pathFileAccessError)
      refused = LinkRefusedToWrite(context.files);
    if (refused && refused->link != failure.path) refused.reset();
    const std::string line =
        changed ? FailureText(failure, shownFile,
                              "the save did not complete: " + shownFile +
                                  " was changed by someone else since it was loaded; it was "
                                  "not saved over")
                : FailureText(
                      failure, shownFile,
                      "the save did not complete (" + std::string(FailureMeaning(failure)) + ")");
    if (changed) {
      refusals.Note(programName + line + "\n");
    } else if (refused) {
      refusals.Add(ExitStatus::fileTrouble, LinkRefusalLine({failure, *refused}, Shown(context)));
    } else {
      refusals.Add(ExitStatus::fileTrouble, line);
    }
    // A first save that fails takes back the backup it made; the operator is told what is left,
    // and where the backup could not be made, why (a directory that refused it refuses the next
    // save's too).
    if (firstSave && base.loaded && base.loaded->existed) {
      const std::string backup = programName + ShownPath(context, backupFileName);
      if (BackupNameTaken(context.files)) {
        refusals.Note(backup + " was left by the failed first save: it holds the old QKT.CNF\n");
      } else if (failure.backupError != 0) {
        refusals.Note(backup + " was not made: it could not be made either (" +
                      std::strerror(failure.backupError) + ")\n");
      } else {
        refusals.Note(backup + " was not made: the first save failed, and the next one makes it\n");
      }
    }
    ScriptOutcome outcome = refusals.Outcome();
    if (changed) outcome.status = StatusOf(ExitStatus::fileTrouble);
    return outcome;
  }
  ScriptOutcome outcome;
  outcome.saved = true;
  if (result.directorySyncError != 0) outcome.status = StatusOf(ExitStatus::notOnDisk);
  for (const std::string& note : SaveFileNotes(result)) {
    outcome.err += std::string(programName) + note + "\n";
  }
  if (result.writtenInPlace) {
    outcome.err += std::string(programName) + ShownPath(context, configFileName) +
                   " was written over in place, not replaced in one step: the directory "
                   "refuses a new file\n";
  }
  if (options.verbose) outcome.out = JoinedLines(changes);
  return outcome;
}

}  // namespace

std::optional<SystemConfig> ChangedRecord(const SystemConfig& base,
                                          const std::vector<Change>& changes, Refusals& refusals) {
  SystemConfig next = base;
  for (const Change& change : changes) {
    if (HoldsNumber(*change.key.field)) {
      NumberAt(next, change.key) = change.number;
    } else {
      TextAt(next, change.key) = change.text;
    }
  }
  for (const Change& change : changes) {
    if (!change.countRefusal.empty() && NumberOf(base, change.key) != change.number) {
      refusals.Add(ExitStatus::badRequest, change.countRefusal);
    }
  }
  if (refusals.Any()) return std::nullopt;
  // Entries are checked against the counts the whole command leaves.
  for (const Change& change : changes) {
    if (InUse(next, change.key)) continue;
    const ConfigField& count = CountField(*change.key.list);
    refusals.Add(ExitStatus::noSuchEntry,
                 change.where + KeyName(change.key) +
                     ": no such entry: " + std::string(count.name) + " is " +
                     ShortestNumberText(CountOf(next, *change.key.list)) + "; raise " +
                     std::string(count.name) + " in the same command");
  }
  if (refusals.Any()) return std::nullopt;
  return next;
}

ScriptOutcome SaveRecord(const Options& options, ScriptContext& context, const Base& base,
                         SystemConfig next, Refusals& refusals) {
  return Save(options, context, base, std::move(next), refusals);
}

ScriptOutcome SaveChanges(const Options& options, ScriptContext& context, const Base& base,
                          const std::vector<Change>& changes, Refusals& refusals) {
  std::optional<SystemConfig> next = ChangedRecord(*base.config, changes, refusals);
  if (!next) return refusals.Outcome();
  return Save(options, context, base, std::move(*next), refusals);
}

namespace {

ScriptOutcome SetSettings(const Options& options, ScriptContext& context) {
  Refusals refusals(ShownPath(context, configFileName));
  const std::vector<Change> changes = ReadChanges(options, context, refusals);
  if (refusals.Any()) return refusals.Outcome();
  DirectoryLock lock(context.files, configFileName);
  if (!options.dryRun && !TakeLock(options, context, lock, refusals)) return refusals.Outcome();
  std::vector<ConfigKey> named;
  for (const Change& change : changes) named.push_back(change.key);
  const std::optional<Base> base = LoadBase(options, context, refusals, named);
  if (!base) return refusals.Outcome();
  return SaveChanges(options, context, *base, changes, refusals);
}

ScriptOutcome Restore(const Options& options, ScriptContext& context) {
  Refusals refusals(ShownPath(context, configFileName));
  const std::string& name = options.commandFile;
  const ObservedLoad restored = ObserveLoad(context.files, name);
  if (restored.failure) {
    refusals.Add(ExitStatus::fileTrouble, LoadFailureLine(context, restored));
    return refusals.Outcome();
  }
  std::string forced;
  const std::vector<Warning> warnings = Warnings(restored, ShownPath(context, name));
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const Warning& found = warnings[i];
    // A control character in a text, which a save keeps as it is (a file that this program
    // saved, or the rescue copy of a run that loaded one, may hold it), is no reason to refuse;
    // what a save would not keep, and NUL bytes (told first), are.
    const bool nulBytes = i == 0 && restored.nulBytes.count > 0;
    if (!found.saveChanges && !nulBytes) continue;
    const std::string& warning = found.line;
    // --force restores the record as the program read it, and tells what it took so.
    if (options.force) {
      forced += programName + warning + "; restored as read (--force)\n";
    } else {
      refusals.Add(ExitStatus::warnings, warning);
    }
  }
  if (refusals.Any()) {
    refusals.Add(ExitStatus::warnings,
                 ShownPath(context, name) + ": does not check clean (--force restores it as read)");
    return refusals.Outcome();
  }
  DirectoryLock lock(context.files, configFileName);
  if (!options.dryRun && !TakeLock(options, context, lock, refusals)) return refusals.Outcome();
  const std::optional<Base> base = LoadBase(options, context, refusals, std::nullopt);
  if (!base) return refusals.Outcome();
  ScriptOutcome outcome = Save(options, context, *base, restored.config, refusals);
  outcome.err = forced + outcome.err;
  return outcome;
}

ScriptOutcome Get(const Options& options, ScriptContext& context) {
  Refusals refusals;
  std::vector<ConfigKey> keys;
  for (const std::string& operand : options.operands) {
    const std::string_view name = Trimmed(operand);
    const KeyLookup lookup = FindKey(name);
    if (lookup.key) keys.push_back(*lookup.key);
    if (!lookup.key)
      refusals.Add(ExitStatus::badRequest, Shown(name, context.encoding) + ": " + lookup.reason);
  }
  if (refusals.Any()) return refusals.Outcome();
  const std::string name = options.file.empty() ? configFileName : options.file;
  const ObservedLoad load = ObserveLoad(context.files, name);
  if (load.failure) {
    refusals.Add(ExitStatus::fileTrouble, LoadFailureLine(context, load));
    return refusals.Outcome();
  }
  ScriptOutcome outcome;
  for (const ConfigKey& key : keys) {
    if (!InUse(load.config, key)) {
      const ConfigField& count = CountField(*key.list);
      refusals.Add(ExitStatus::noSuchEntry,
                   KeyName(key) + ": no such entry: " + std::string(count.name) + " is " +
                       ShortestNumberText(CountOf(load.config, *key.list)));
      continue;
    }
    outcome.out += HoldsNumber(*key.field) ? ShortestNumberText(NumberOf(load.config, key))
                                           : LocaleText(TextOf(load.config, key), context.encoding);
    outcome.out += '\n';
  }
  if (refusals.Any()) return refusals.Outcome();
  return PrintedWith(std::move(outcome.out), NoNumberLines(load, ShownPath(context, name), &keys));
}

ScriptOutcome Print(const Options& options, ScriptContext& context) {
  if (options.printForm == PrintForm::schema) return {0, ConfigSchema(), {}};
  const std::string name = options.file.empty() ? configFileName : options.file;
  if (options.printForm == PrintForm::plain) {
    const PrintReport report = PrintConfig(context.files, name, ShownPath(context, name));
    if (report.status != 0) return {report.status, {}, programName + report.error + "\n"};
    return {0, JoinedLines(report.lines), {}};
  }
  const ObservedLoad load = ObserveLoad(context.files, name);
  if (load.failure) {
    return {
        StatusOf(ExitStatus::fileTrouble), {}, programName + LoadFailureLine(context, load) + "\n"};
  }
  std::string out = options.printForm == PrintForm::json
                        ? ConfigJson(load.config)
                        : JoinedLines(KeyLines(load.config, context.encoding));
  return PrintedWith(std::move(out), NoNumberLines(load, ShownPath(context, name)) +
                                         NotLoadedBackLines(load, ShownPath(context, name)));
}

ScriptOutcome Diff(const Options& options, ScriptContext& context) {
  const std::string oldName = options.operands.size() >= 1 ? options.operands[0] : backupFileName;
  const std::string newName = options.operands.size() >= 2 ? options.operands[1] : configFileName;
  const int trouble = StatusOf(ExitStatus::diffTrouble);
  std::string err;
  std::string noNumbers;
  SystemConfig configs[2];
  int index = 0;
  for (const std::string& name : {oldName, newName}) {
    const ObservedLoad load = ObserveLoad(context.files, name);
    if (load.failure) err += programName + LoadFailureLine(context, load) + "\n";
    noNumbers += NoNumberLines(load, ShownPath(context, name));
    configs[index++] = load.config;
  }
  if (!err.empty()) return {trouble, {}, err};
  const std::vector<std::string> lines =
      DiffLines(configs[0], configs[1], options.withStamp, context.encoding);
  return PrintedWith(JoinedLines(lines), noNumbers,
                     StatusOf(lines.empty() ? ExitStatus::done : ExitStatus::differ));
}

// Every key of the key space; with -f, only those the file has in use (its record fields, the
// counts among them, and the entries its counts hold), such as a completion offers.
ScriptOutcome Keys(const Options& options, ScriptContext& context) {
  ScriptOutcome outcome;
  const auto list = [&outcome](const ConfigKey& key) { outcome.out += KeyName(key) + "\n"; };
  if (options.file.empty()) {
    ForEachKey(list);
    return outcome;
  }
  const ObservedLoad load = ObserveLoad(context.files, options.file);
  if (load.failure) {
    return {
        StatusOf(ExitStatus::fileTrouble), {}, programName + LoadFailureLine(context, load) + "\n"};
  }
  ForEachKeyInUse(load.config, list);
  return outcome;
}

}  // namespace

std::string ShownDirectory(const std::vector<std::string>& directories) {
  std::string shown;
  for (const std::string& directory : directories) {
    shown = shown.empty() || directory.starts_with('/') ? directory : JoinedPath(shown, directory);
  }
  return shown;
}

std::string ShownPath(const ScriptContext& context, std::string_view name) {
  if (context.shownDirectory.empty() || name.starts_with('/')) return EscapedText(name);
  return EscapedText(JoinedPath(context.shownDirectory, std::string(name)));
}

bool IsScriptCommand(Command command) {
  switch (command) {
    case Command::print:
    case Command::get:
    case Command::set:
    case Command::load:
    case Command::diff:
    case Command::restore:
    case Command::keys:
    case Command::edit:
    case Command::history:
      return true;
    default:
      return false;
  }
}

namespace {

ScriptOutcome RunCommand(const Options& options, ScriptContext& context) {
  switch (options.command) {
    case Command::get:
      return Get(options, context);
    case Command::set:
    case Command::load:
      return SetSettings(options, context);
    case Command::restore:
      return Restore(options, context);
    case Command::print:
      return Print(options, context);
    case Command::diff:
      return Diff(options, context);
    case Command::keys:
      return Keys(options, context);
    case Command::edit:
      if (context.edit != nullptr) return EditSettings(options, context, *context.edit);
      break;
    case Command::history:
      return ListHistory(options, context);
    default:
      break;
  }
  return {StatusOf(ExitStatus::badRequest), {}, "vantorel-config: not a script command\n"};
}

}  // namespace

ScriptOutcome RunScriptCommand(const Options& options, ScriptContext& context) {
  // A version named "@N" is read before the command reads any file.
  if (NamesVersion(options)) return WithVersions(options, context, RunCommand);
  return RunCommand(options, context);
}

std::vector<std::string> KeyLines(const SystemConfig& config, const TextEncoding& encoding) {
  std::vector<std::string> lines;
  ForEachKeyInUse(config,
                  [&](const ConfigKey& key) { lines.push_back(KeyLine(config, key, encoding)); });
  return lines;
}

// One walk of the keys in use: each record field a member of the object, each list an array of
// its entries after its count, each entry an object of its fields on one line.
std::string ConfigJson(const SystemConfig& config) {
  const auto value = [&config](const ConfigKey& key) {
    if (!HoldsNumber(*key.field)) return JsonText(TextOf(config, key));
    const Real number = NumberOf(config, key);
    // A count that no script may set (-1, 2.5), which an old file may hold, in a string: --load
    // takes it back while the file holds it, and the array gives the entries.
    if (key.field->kind == FieldKind::count &&
        !ScriptCount(NumberValue{number, {}}, *key.field->counted).value) {
      return JsonText(ShortestNumberText(number));
    }
    return ShortestNumberText(number);
  };
  std::string json = "{\n  \"format\": \"" + std::string(jsonFormat) + "\"";
  const FieldList* open = nullptr;  // the list whose array is open
  std::size_t entry = 0;            // the entry of it whose object is open
  const auto closeList = [&] {
    if (open == nullptr) return;
    json += entry == 0 ? "]" : "}\n  ]";
    open = nullptr;
    entry = 0;
  };
  WalkKeysInUse(config, [&](const ConfigKey& key) {
    if (key.list == nullptr) {
      closeList();
      json += ",\n  \"" + std::string(key.field->name) + "\": " + value(key);
      if (key.field->counted == nullptr) return;
      open = key.field->counted;
      json += ",\n  \"" + std::string(open->name) + "\": [";
      return;
    }
    if (key.entry != entry) {
      json += entry == 0 ? "\n    {\"" : "},\n    {\"";
      entry = key.entry;
    } else {
      json += ", \"";
    }
    json += std::string(key.field->name) + "\": " + value(key);
  });
  closeList();
  return json + "\n}\n";
}

std::vector<std::string> DiffLines(const SystemConfig& old, const SystemConfig& next,
                                   bool withStamp, const TextEncoding& encoding) {
  std::vector<std::string> lines;
  ForEachKey([&](const ConfigKey& key) {
    if (key.field->kind == FieldKind::stamp && !withStamp) return;
    const bool inOld = InUse(old, key);
    const bool inNext = InUse(next, key);
    if (inOld && inNext && SameValue(old, next, key)) return;
    if (inOld) lines.push_back("-" + KeyLine(old, key, encoding));
    if (inNext) lines.push_back("+" + KeyLine(next, key, encoding));
  });
  return lines;
}

}  // namespace vantorel
