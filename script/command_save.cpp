#include "script/command_save.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/config_keys.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "config/save_history.h"
#include "script/history_command.h"
#include "script/key_lines.h"
#include "script/link_refusal.h"

namespace vantorel {

ScriptOutcome SaveAndReport(const Options& options, ScriptContext& context, const Base& base,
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
  if (options.dryRun) return {ExitStatus::done, JoinedLines(changes), {}};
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
      refusals.Add(ExitStatus::fileTrouble,
                   LinkRefusalLine({failure, *refused}, PathsShown(context)));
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
    if (changed) outcome.status = ExitStatus::fileTrouble;
    return outcome;
  }
  ScriptOutcome outcome;
  outcome.saved = true;
  if (result.directorySyncError != 0) outcome.status = ExitStatus::notOnDisk;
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

}  // namespace vantorel
