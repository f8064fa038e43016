#pragma once
// The command line: what to do, and the directories to enter first.

#include <optional>
#include <string>
#include <string_view>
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
  load,     // --load FILE: the changes of a file's KEY=VALUE lines, in one save
  diff,     // --diff [OLD [NEW]]: the settings that differ
  restore,  // --restore FILE: a whole file's settings, in one save
  keys,     // --keys: every key of the key space
};

// The forms of --print.
enum class PrintForm { plain, keys, json };

struct Options {
  Command command = Command::run;
  std::vector<std::string> directories;  // -C DIR, each entered in turn from the one before
  std::vector<std::string> operands;     // the keys, changes or files a command takes
  std::string commandFile;               // --load FILE, --restore FILE
  std::string file;                      // -f FILE: the file that --get and --print read
  PrintForm printForm = PrintForm::plain;
  bool dryRun = false;     // -n, --dry-run: check and show the changes, write nothing
  bool verbose = false;    // -v, --verbose: show the changes made
  bool create = false;     // --create: a missing QKT.CNF starts from the empty record
  bool withStamp = false;  // --stamp: --diff compares the stamps too
  // --wait[=SECONDS]: a command waits this long for the run lock that another run holds
  std::optional<double> waitSeconds;
  bool force = false;  // --force: --restore of a file that does not check clean
  std::string error;   // a usage error, or empty
};

inline constexpr const char* usageText =
    "Usage: vantorel-config [-C DIR] [COMMAND] [OPTION...] [--] [OPERAND...]\n"
    "Reviews and changes the configuration file QKT.CNF in the current directory:\n"
    "without a command, through the dialogue.\n"
    "  -C DIR, --directory=DIR  work in DIR instead of the current directory\n"
    "  --check    tell whether QKT.CNF loads and what a save would not keep; change nothing\n"
    "  --print[=plain|keys|json]  print every setting: as lines with the screens'\n"
    "             labels, as KEY=VALUE lines that --load reads back, or as JSON\n"
    "  --get KEY...           print the value of each key on a line of its own\n"
    "  --set KEY=VALUE...     change settings, all in one save or none\n"
    "  --load FILE|-          the changes of a file's KEY=VALUE lines, in one save\n"
    "  --diff [OLD [NEW]]     the settings that differ (QKTCNF.BAK against QKT.CNF)\n"
    "  --restore FILE         the settings of FILE (a backup, a rescue copy), saved\n"
    "  --keys     print every key, one a line\n"
    "  -f FILE    --get and --print read FILE instead of QKT.CNF\n"
    "  -n, --dry-run  check and show the changes; write nothing\n"
    "  -v, --verbose  show the changes made\n"
    "  --create   --set, --load and --restore may create a missing QKT.CNF\n"
    "  --stamp    --diff compares the stamps of the last saves too\n"
    "  --         end of the options: what follows is an operand\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "Exit status: 0 done, 1 a file cannot be read or written, 2 a bad request,\n"
    "3 warnings, 4 no such entry; --diff: 0 equal, 1 different, 2 trouble.\n";

// The options of `arguments` (the command line without the program's name). At most one
// command; -C DIR, -CDIR, --directory=DIR and --directory DIR any number of times. After "--"
// every argument is an operand.
Options ParseOptions(const std::vector<std::string_view>& arguments);

}  // namespace vantorel
