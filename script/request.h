#pragma once
// What a command line asks for: the command, its operands and its options, and the directories
// to enter first. The commands for scripts read it; the entry point reads it from the line.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

enum class Command {
  run,      // the dialogue
  check,    // --check: what a load would do, changing nothing
  print,    // --print: the settings as lines
  help,     // --help
  version,  // --version
  get,      // --get KEY...: values
  set,      // --set KEY=VALUE...: changes, in one save
  load,     // --load FILE: the changes of a file's KEY=VALUE lines or JSON, in one save
  diff,     // --diff [OLD [NEW]]: the settings that differ
  restore,  // --restore FILE: a whole file's settings, in one save
  keys,     // --keys: every key of the key space, or with -f those a file has in use
  edit,     // --edit: every setting in the operator's editor, then one save
  history,  // --history: the versions that the saves recorded
};

// What a command is, the one place that decides it.
struct CommandTraits {
  Command command;
  bool forScripts = false;  // a command for scripts: its output written whole at its end
  // It changes the settings of "QKT.CNF" as the line asks, in one save: -n, -v and --create are
  // for it, and it tells whether it saved even where the reader of its output has gone.
  bool changes = false;
  bool takesLock = false;  // it takes the run lock of the directory (--wait is for it)
};

inline constexpr CommandTraits commandTraits[] = {
    // command, for scripts, changes, takes the lock
    {Command::run, false, false, true},      {Command::check, false, false, false},
    {Command::print, true, false, false},    {Command::help, false, false, false},
    {Command::version, false, false, false}, {Command::get, true, false, false},
    {Command::set, true, true, true},        {Command::load, true, true, true},
    {Command::diff, true, false, false},     {Command::restore, true, true, true},
    {Command::keys, true, false, false},     {Command::edit, true, true, true},
    {Command::history, true, false, false},
};

inline constexpr const CommandTraits& TraitsOf(Command command) {
  for (const CommandTraits& traits : commandTraits) {
    if (traits.command == command) return traits;
  }
  return commandTraits[0];
}

// The forms of --print; the schema is that of the JSON form, and reads no file.
enum class PrintForm { plain, keys, json, schema };

struct Options {
  Command command = Command::run;
  std::vector<std::string> directories;  // -C DIR, each entered in turn from the one before
  std::vector<std::string> operands;     // the keys, changes or files a command takes
  std::string commandFile;               // --load FILE, --restore FILE
  std::string file;                      // -f FILE: the file that --get, --print and --keys read
  PrintForm printForm = PrintForm::plain;
  bool dryRun = false;     // -n, --dry-run: check and show the changes, write nothing
  bool verbose = false;    // -v, --verbose: show the changes made
  bool create = false;     // --create: a missing QKT.CNF starts from the empty record
  bool withStamp = false;  // --stamp: --diff compares the stamps too
  bool force = false;      // --force: --restore takes a file that does not check clean
  // --wait[=SECONDS]: how long to wait for the run lock of the directory (60 when no number
  // is given); nothing: a lock held by another run is refused at once.
  std::optional<double> waitSeconds;
  std::string error;  // a usage error, or empty
};

// How long a command waits for the run lock that another run holds: --wait's seconds, or not at
// all. Seconds beyond what the clock counts (some 292 years) are a wait for ever: the longest
// span it holds.
inline std::chrono::steady_clock::duration LockPatience(const Options& options) {
  using Span = std::chrono::steady_clock::duration;
  const std::chrono::duration<double> seconds(options.waitSeconds.value_or(0));
  if (!(seconds < std::chrono::duration<double>(Span::max()))) return Span::max();
  return std::chrono::duration_cast<Span>(seconds);
}

}  // namespace vantorel
