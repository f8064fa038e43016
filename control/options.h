#pragma once
// The command line read into what it asks (script/request.h), and the help that tells it.

#include <string_view>
#include <vector>

#include "script/request.h"

namespace vantorel {

// What --wait waits for the run lock when it names no number of seconds.
inline constexpr double defaultWaitSeconds = 60;

inline constexpr const char* usageText =
    "Usage: vantorel-config [-C DIR] [COMMAND] [OPTION...] [--] [OPERAND...]\n"
    "Reviews and changes the configuration file QKT.CNF in the current directory:\n"
    "without a command, through the dialogue.\n"
    "  -C DIR, --directory=DIR  work in DIR instead of the current directory;\n"
    "             the files named on the line (FILE, OLD, NEW) are read there too\n"
    "  --check    tell whether QKT.CNF loads and what a save would not keep\n"
    "  --print[=plain|keys|json|schema]  print every setting: as lines with the\n"
    "             screens' labels, as KEY=VALUE lines or as JSON, both of which\n"
    "             --load reads back; schema: the JSON Schema of the JSON\n"
    "  --get KEY...           print the value of each key on a line of its own\n"
    "  --set KEY=VALUE...     change settings, all in one save or none\n"
    "  --load FILE|-          the changes of KEY=VALUE lines or of JSON, in one save\n"
    "  --diff [OLD [NEW]]     the settings that differ (QKTCNF.BAK against QKT.CNF)\n"
    "  --restore FILE         the settings of FILE (a backup, a rescue copy), saved\n"
    "  --keys     print every key, one a line; with -f FILE those it has in use\n"
    "  --edit     every setting in the editor ($VISUAL, $EDITOR, vi) as KEY=VALUE\n"
    "             lines, checked, then saved in one save\n"
    "  --history  the versions that the saves recorded, newest first; -v each\n"
    "             change, --print=json as JSON; @N names version N as a FILE\n"
    "  -f FILE    --get, --print and --keys read FILE instead of QKT.CNF\n"
    "  -n, --dry-run  check and show the changes; write nothing\n"
    "  -v, --verbose  show the changes made\n"
    "  --create   --set, --load, --restore and --edit may create a missing QKT.CNF\n"
    "  --force    --restore of a file that does not check clean\n"
    "  --wait[=SECONDS]  wait for the run lock (60 seconds) instead of giving up\n"
    "  --stamp    --diff compares the stamps of the last saves too\n"
    "  --         end of the options: what follows is an operand\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "Short options combine (-nv), a long one may be shortened while it stays\n"
    "unambiguous (--dry), and --get KEY and --set KEY=VALUE may be given more\n"
    "than once.\n"
    "Exit status: 0 done, 1 a file cannot be read or written, 2 a bad request,\n"
    "3 warnings, 4 no such entry, 5 another run holds the lock, 6 saved but not\n"
    "known to be on disk;\n"
    "--diff: 0 equal, 1 different, 2 trouble.\n";

// The line that follows the reason of a usage error.
inline constexpr const char* usageHint = "Try 'vantorel-config --help' for more information.\n";

// The options of `arguments` (the command line without the program's name), read as getopt_long
// reads them: short options combined, long ones shortened, an option's argument after "=" or in
// the next argument, operands among the options in their order, and after "--" every argument an
// operand. At most one command, but --get and --set any number of times, their operands added
// up; -C DIR any number of times. --help anywhere before "--" asks for the help, whatever else
// the line holds.
Options ParseOptions(const std::vector<std::string_view>& arguments);

}  // namespace vantorel
