#pragma once
// The commands for scripts: --get, --set, --load, --print, --diff, --restore and --keys. A command
// that changes settings loads "QKT.CNF" once under the run lock, checks every change first and
// makes them all in one save, or, on any refusal, writes nothing.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/save_file.h"
#include "config/system_config.h"
#include "script/exit_status.h"
#include "script/request.h"
#include "script/script_text.h"
#include "storage/file_system.h"

namespace vantorel {

// The most a file of changes for --load may hold: far more than the key lines of a whole
// configuration, and an end to one that never ends (a device).
inline constexpr std::size_t maxRequestBytes = 1 << 20;

struct EditHooks;

// What a command works with besides its options.
struct ScriptContext {
  FileSystem& files;            // the working directory's
  std::string directory = ".";  // the same directory, for the run lock
  std::function<Date()> today;
  TextEncoding encoding;  // of the texts in and out, UTF-8 unless the locale's is another
  // The standard input to its end (or to a little beyond maxRequestBytes), for --load -;
  // nothing, with the system's error number set, when it cannot be read.
  std::function<std::optional<std::string>(int& error)> readInput;
  // Where messages say that the files are: the directories of -C as they were given, each taken
  // from the one before, so that a message names the file by the path a loop used
  // ("/srv/net/12/QKT.CNF"); empty for the directory the command was started in.
  std::string shownDirectory;
  const EditHooks* edit = nullptr;  // for --edit: its editor and the operator
};

// The path of -C's directories as messages show the files in them: each relative one taken from
// the one before, an absolute one for itself; empty where there are none.
std::string ShownDirectory(const std::vector<std::string>& directories);

// The file `name` of the working directory as messages name it: by the path that -C led to,
// escaped.
std::string ShownPath(const ScriptContext& context, std::string_view name);

// What a command gives: its exit status and what goes to standard output (nothing after an
// error) and to standard error, each line with its line end.
struct ScriptOutcome {
  int status = 0;
  std::string out;
  std::string err;
  bool saved = false;  // "QKT.CNF" was saved, whatever becomes of the output
  int signal = 0;      // a signal that ended the command, for the caller to raise again
};

bool IsScriptCommand(Command command);

ScriptOutcome RunScriptCommand(const Options& options, ScriptContext& context);

// The KEY=VALUE line of every setting `config` has in use, in file order, the stamp last.
std::vector<std::string> KeyLines(const SystemConfig& config, const TextEncoding& encoding);

// The record as one JSON object.
std::string ConfigJson(const SystemConfig& config);

// A "-KEY=VALUE" line for each setting of `old` and a "+KEY=VALUE" line for each of `next` that
// differ, counts and entries in use compared; the stamps only `withStamp`.
std::vector<std::string> DiffLines(const SystemConfig& old, const SystemConfig& next,
                                   bool withStamp, const TextEncoding& encoding);

}  // namespace vantorel
