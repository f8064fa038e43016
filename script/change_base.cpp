#include "script/change_base.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/config_keys.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/edit_form.h"
#include "script/link_refusal.h"
#include "script/run_lock.h"
#include "unistd.h"

namespace vantorel {

namespace {

// A number of seconds as a message shows it: "60", "0.5".
std::string NumberShown(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Adds the refusal of a "QKT.CNF" whose links a command that writes does not follow, before it
// locks or loads anything through them; true where it is refused. `resolved`: what FollowLinks
// gave for it just now, where it was asked.
bool RefusedByLink(ScriptContext& context, Refusals& refusals,
                   const std::optional<ResolvedName>& resolved = std::nullopt) {
  const std::optional<RefusedLink> refused = LinkRefusedToWrite(context.files, resolved);
  if (!refused) return false;
  refusals.Add(ExitStatus::fileTrouble,
               LinkRefusalLine(LinkRefusalAtLoad(*refused), PathsShown(context)));
  return true;
}

bool IsMissing(const ObservedLoad& load) {
  return load.failure && load.failure->code == FailureCode::fileNotFound && !load.stop;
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

}  // namespace

std::optional<Base> LoadBase(const Options& options, ScriptContext& context,
                             const DirectoryLock& lock, Refusals& refusals,
                             const std::optional<std::vector<ConfigKey>>& named) {
  if (RefusedByLink(context, refusals, lock.Resolved())) return std::nullopt;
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

std::vector<std::string> RemoveWhatEndedRunsLeft(FileSystem& files, const DirectoryLock& lock,
                                                 unsigned user) {
  std::vector<std::string> here;
  if (lock.Holds(".")) here = files.ListDirectory(".").names;
  RemoveStaleTemporaries(files, lock, here);
  return RemoveUnchangedForms(files, lock, user, here);
}

std::optional<std::vector<std::string>> TakeLock(const Options& options, ScriptContext& context,
                                                 DirectoryLock& lock, Refusals& refusals) {
  if (RefusedByLink(context, refusals)) return std::nullopt;
  const std::optional<LockHolder> holder = lock.TakeWaiting(LockPatience(options));
  if (!holder) return RemoveWhatEndedRunsLeft(context.files, lock, ::geteuid());
  std::string what = "another run holds the lock of this directory";
  if (options.waitSeconds) what += " (after a wait of " + NumberShown(*options.waitSeconds) + " s)";
  refusals.Add(ExitStatus::locked,
               FailureText(LockRefusal(), ShownPath(context, configFileName), what));
  refusals.Note(LockRefusalLine(*holder));
  return std::nullopt;
}

}  // namespace vantorel
