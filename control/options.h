#pragma once
// The command line: what to do, and the directories to enter first.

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
};

struct Options {
  Command command = Command::run;
  std::vector<std::string> directories;  // -C DIR, each entered in turn from the one before
  std::string error;                     // a usage error, or empty
};

inline constexpr const char* usageText =
    "Usage: vantorel-config [-C DIR] [--check | --print | --help | --version]\n"
    "Reviews and changes the configuration file QKT.CNF in the current directory.\n"
    "  -C DIR, --directory=DIR  work in DIR instead of the current directory\n"
    "  --check    tell whether QKT.CNF loads and what a save would not keep; change nothing\n"
    "  --print    print every setting on a line of its own; change nothing\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// The options of `arguments` (the command line without the program's name). At most one of
// --check, --print, --help and --version; -C DIR, -CDIR, --directory=DIR and --directory DIR any
// number of times.
Options ParseOptions(const std::vector<std::string_view>& arguments);

}  // namespace vantorel
