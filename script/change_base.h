#pragma once
// The start of a command that changes settings: the run lock of the directory, and the record
// it changes, "QKT.CNF" loaded under that lock.

#include <optional>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/system_config.h"
#include "script/refusals.h"
#include "script/request.h"
#include "script/script.h"
#include "storage/directory_lock.h"

namespace vantorel {

// The record that a changing command starts from: "QKT.CNF" as loaded, or the empty record of
// the create answer where there is none and --create is given.
struct Base {
  std::optional<SystemConfig> config;  // nothing: the file is missing or does not load
  bool missing = false;
  // What was read, for the save to refuse a file that someone else changed meanwhile; nothing
  // where the file did not load (it is replaced whole).
  std::optional<LoadedFile> loaded;
  // The settings of the file that a save would write otherwise than it holds them (a number
  // field of N/A, a text with a double quote), where the command names them all.
  std::vector<ConfigKey> changedBySave;
};

// The record that a command changes: "QKT.CNF" loaded, or refused into `refusals`. `named`: the
// keys the command sets; nothing where it replaces the whole record (--restore), which also
// replaces a file that does not load. The link rule is asked with what `lock` found of the file
// as it took the lock (a file that is no link is not looked at again), or, where it was not
// taken (-n), with a walk of its own.
std::optional<Base> LoadBase(const Options& options, ScriptContext& context,
                             const DirectoryLock& lock, Refusals& refusals,
                             const std::optional<std::vector<ConfigKey>>& named);

// What ended runs left where `lock` holds the directory, removed after one listing of the
// working directory: the temporaries of saves (RemoveStaleTemporaries) and the forms of edits
// as written (RemoveUnchangedForms, whose names of the forms left it gives).
std::vector<std::string> RemoveWhatEndedRunsLeft(FileSystem& files, const DirectoryLock& lock,
                                                 unsigned user);

// Takes the run lock of the directory, waiting for it as long as --wait says, and then, as a run
// does, removes what ended runs left (RemoveWhatEndedRunsLeft): the names of the forms left with
// changes in them; nothing, with the refusal added, when another run holds it.
std::optional<std::vector<std::string>> TakeLock(const Options& options, ScriptContext& context,
                                                 DirectoryLock& lock, Refusals& refusals);

}  // namespace vantorel
