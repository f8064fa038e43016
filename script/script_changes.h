#pragma once
// What the commands that change settings share: the refusals they collect, the changes they read
// (from --set's operands, key lines or an edited form), the record they start from under the run
// lock, and the one save that makes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/system_config.h"
#include "script/exit_status.h"
#include "script/request.h"
#include "script/script.h"
#include "storage/directory_lock.h"

namespace vantorel {

inline constexpr const char* programName = "vantorel-config: ";

inline int StatusOf(ExitStatus status) {
  return static_cast<int>(status);
}

// Collects the refusals of one command: each line for standard error, and the status of the
// gravest (the lowest non-zero one: a file's trouble before a bad request before a missing
// entry).
class Refusals {
 public:
  // `changed`: the file as messages name it, where the command would change it.
  explicit Refusals(const std::string& changed = {})
      : suffix_(changed.empty() ? "\n" : "; " + changed + " is unchanged\n") {}

  void Add(ExitStatus status, const std::string& message) {
    err_ += programName + message + suffix_;
    ++count_;
    if (status_ == 0 || StatusOf(status) < status_) status_ = StatusOf(status);
  }
  // A line of its own after the refusals, which changes no status.
  void Note(const std::string& line) { err_ += line; }
  bool Any() const { return status_ != 0; }
  std::size_t Count() const { return count_; }
  ScriptOutcome Outcome() const { return {status_, {}, err_}; }

 private:
  std::string suffix_;
  std::string err_;
  int status_ = 0;
  std::size_t count_ = 0;
};

// One change a command asks for, read and checked on its own.
struct Change {
  std::string where;  // "FILE:LINE: " for a --load line, empty for --set
  ConfigKey key;
  Real number = 0;
  std::string text;
  // A number that is no count of its list (2.5, 11): refused unless the file holds it already,
  // as an old file may, so that key lines load back onto the file they came from.
  std::string countRefusal;
};

// A KEY=VALUE request read into a change; a refusal is added to `refusals` instead. The stamp
// is refused, or passed over (`stampPassed`).
void ReadChange(std::string_view request, const std::string& where, bool stampPassed,
                const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals);

// The changes of the KEY=VALUE lines of `text` (blank lines and "#" comments passed over, the
// stamp's line too), each refusal named "SHOWNNAME:LINE: ", the lines counted from
// `linesBefore` + 1.
void ReadChangeLines(std::string_view text, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals,
                     std::size_t linesBefore = 0);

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
// replaces a file that does not load.
std::optional<Base> LoadBase(const Options& options, ScriptContext& context, Refusals& refusals,
                             const std::optional<std::vector<ConfigKey>>& named);

// Takes the run lock of the directory, waiting for it as long as --wait says, and then, as a run
// does, removes what ended runs left (the temporary files of saves, the forms of edits that
// hold just what they were written with); false, with the refusal added, when another run
// holds it.
bool TakeLock(const Options& options, ScriptContext& context, DirectoryLock& lock,
              Refusals& refusals);

// The record `base` with `changes` made, once the counts and entries they leave are checked;
// nothing, with the refusals added, where they are not.
std::optional<SystemConfig> ChangedRecord(const SystemConfig& base,
                                          const std::vector<Change>& changes, Refusals& refusals);

// Saves `next` over the base as one save (stamped, with the first backup; -n shows the changes
// instead, -v shows them too); the outcome of the whole command. Nothing is saved where `next`
// holds the base's settings.
ScriptOutcome SaveRecord(const Options& options, ScriptContext& context, const Base& base,
                         SystemConfig next, Refusals& refusals);

// ChangedRecord of the base's record, then SaveRecord; the outcome of the whole command.
ScriptOutcome SaveChanges(const Options& options, ScriptContext& context, const Base& base,
                          const std::vector<Change>& changes, Refusals& refusals);

}  // namespace vantorel
