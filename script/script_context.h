#pragma once
// What a command for scripts works with besides its options (the directory's file system, the
// day, the locale's encoding, the standard input, where messages say the files are), and what it
// gives back (its exit status, its output and its messages).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "config/date.h"
#include "script/exit_status.h"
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

// What a command gives: its exit status and what goes to standard output (nothing after an
// error) and to standard error, each line with its line end.
struct ScriptOutcome {
  ExitStatus status = ExitStatus::done;
  std::string out;
  std::string err;
  bool saved = false;  // "QKT.CNF" was saved, whatever becomes of the output
  int signal = 0;      // a signal that ended the command, for the caller to raise again
};

}  // namespace vantorel
