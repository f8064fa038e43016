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

#include "config/date.h"
#include "config/save_file.h"
#include "config/system_config.h"
#include "script/exit_status.h"
#include "script/json_write.h"
#include "script/key_lines.h"
#include "script/observed_load.h"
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
  ExitStatus status = ExitStatus::done;
  std::string out;
  std::string err;
  bool saved = false;  // "QKT.CNF" was saved, whatever becomes of the output
  int signal = 0;      // a signal that ended the command, for the caller to raise again
};

ScriptOutcome RunScriptCommand(const Options& options, ScriptContext& context);

// A text from a command line or a file as a message shows it: in the locale's encoding, what
// cannot be shown escaped, and cut after its first 80 characters.
std::string ShownText(std::string_view text, const TextEncoding& encoding);

// A failed load's line, the file named as the operator named it; for one that is no regular
// file, what stands there is the reason rather than the system's error.
std::string LoadFailureLine(const ScriptContext& context, const ObservedLoad& load);

// A name as the messages of `context` show it.
std::function<std::string(std::string_view)> PathsShown(const ScriptContext& context);

}  // namespace vantorel
