#include "script/change_commands.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "script/change_base.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/command_save.h"
#include "script/json_load.h"
#include "script/link_refusal.h"
#include "script/observed_load.h"
#include "script/script_changes.h"
#include "script/shown_names.h"
#include "script/source_files.h"
#include "storage/directory_lock.h"
#include "storage/whole_read.h"

namespace vantorel {

namespace {

// The whole content of `name` ("-": the standard input), or nothing with `error` set (EFBIG for
// one beyond maxRequestBytes, such as a device that never ends: a regular file that is larger
// is refused from its size, unread). The file is reached only as the link rule lets a command
// that writes reach it: `refused` is the link on its way that it does not follow (EACCES).
std::optional<std::string> ReadRequestFile(ScriptContext& context, const std::string& name,
                                           int& error, std::optional<RefusedLink>& refused) {
  if (name == "-") {
    error = EIO;
    std::optional<std::string> input = context.readInput ? context.readInput(error) : std::nullopt;
    if (input && input->size() > maxRequestBytes) {
      error = EFBIG;
      input.reset();
    }
    return input;
  }
  OpenedToWrite opened = OpenForReadingToWrite(context.files, name, OperatorId());
  const Opened<InputFile>& in = opened.opened;
  if (!in.file) {
    error = in.error;
    refused = std::move(opened.refused);
    return std::nullopt;
  }
  // A file that says it is larger is refused before a byte of it is read.
  ReadBytes read = ReadWhole(*in.file, maxRequestBytes);
  error = read.tooLarge ? EFBIG : read.error;
  if (!read.Whole()) return std::nullopt;
  return std::move(read.bytes);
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
  std::optional<RefusedLink> refused;
  const std::optional<std::string> text = ReadRequestFile(context, name, error, refused);
  const std::string shownName = name == "-" ? "standard input" : ShownPath(context, name);
  if (refused) {
    refusals.Add(ExitStatus::fileTrouble,
                 shownName + ": cannot be read: " +
                     SourceLinkRefusalText(*refused, name, PathsShown(context)));
    return changes;
  }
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

}  // namespace

ScriptOutcome SetSettings(const Options& options, ScriptContext& context) {
  Refusals refusals(ShownPath(context, configFileName));
  const std::vector<Change> changes = ReadChanges(options, context, refusals);
  if (refusals.Any()) return refusals.Outcome();
  DirectoryLock lock(context.files, configFileName);
  if (!options.dryRun && !TakeLock(options, context, lock, refusals)) return refusals.Outcome();
  std::vector<ConfigKey> named;
  for (const Change& change : changes) named.push_back(change.key);
  const std::optional<Base> base = LoadBase(options, context, lock, refusals, named);
  if (!base) return refusals.Outcome();
  std::optional<SystemConfig> next = ChangedRecord(*base->config, changes, refusals);
  if (!next) return refusals.Outcome();
  return SaveAndReport(options, context, *base, std::move(*next), refusals);
}

ScriptOutcome RestoreSettings(const Options& options, ScriptContext& context) {
  Refusals refusals(ShownPath(context, configFileName));
  const std::string& name = options.commandFile;
  // Read as the link rule lets a command that writes read it, however often the load opens it.
  SourceFiles source(context.files, name, OperatorId());
  const ObservedLoad restored = ObserveLoad(source, name);
  if (source.Refused()) {
    refusals.Add(ExitStatus::fileTrouble,
                 SourceLinkRefusalLine(*source.Refused(), name, PathsShown(context)));
    return refusals.Outcome();
  }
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
  const std::optional<Base> base = LoadBase(options, context, lock, refusals, std::nullopt);
  if (!base) return refusals.Outcome();
  ScriptOutcome outcome = SaveAndReport(options, context, *base, restored.config, refusals);
  outcome.err = forced + outcome.err;
  return outcome;
}

}  // namespace vantorel
