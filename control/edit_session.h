#pragma once
// The operator's side of --edit: the editor started on the form with the terminal, and the
// question whether to edit again, each waited for with the ends a user may ask for in hand.

#include <optional>
#include <string>
#include <string_view>

#include "script/edit_command.h"

namespace vantorel {

// The editor's command line: $VISUAL, else $EDITOR (where set and not empty), else `editor`
// where a directory of `path` ($PATH) has one, else `vi`.
std::string EditorCommand(const char* visual, const char* editor, const char* path);

// The script that `sh -c` runs for the command line `command`, the form's path its argument: the
// line and " \"$@\"", as git runs an editor, so that an assignment before the command, options,
// a list (`stty sane && vi`) and quoting are the shell's. A comment at the end of the line comes
// after the "$@"; a line that ends in a compound command (its last word `fi`, `done`, `esac`,
// `}` or a subshell's `)`), which no argument may follow, is run as it stands and finds the
// form in "$1".
std::string EditorScript(std::string_view command);

// Runs `command` (an EditorCommand) as `sh -c SCRIPT COMMAND PATH` and waits for it. The shell
// runs in a process group of its own, which has the terminal while it runs (where this process
// had it): a break, a quit or a suspension from the terminal's keys is the editor's to take, and
// the shell waits for the editor whatever reaches it. A hang-up or a termination, and a break or
// quit that another process sends (kill), is passed on to the group and told in the result. A
// suspended editor suspends this run too, and both go on together. An editor that a signal
// ended, as the shell tells it (128 and the signal's number), is told as ended by the signal.
EditorEnd RunEditor(const std::string& command, const std::string& path);

// Asks "Edit again? [Y/n] " on standard error and reads the answer from standard input: Enter or
// a word that begins with "y" edits again, one that begins with "n" or the end of the input does
// not. A break, hang-up or termination meanwhile is told in the answer, and whether another
// process sent it.
EditAnswer AskEditAgain();

}  // namespace vantorel
