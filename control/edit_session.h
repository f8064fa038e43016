#pragma once
// The operator's side of --edit: the editor started on the form with the terminal, and the
// question whether to edit again, each waited for with the ends a user may ask for in hand.

#include <optional>
#include <string>

#include "script/edit_command.h"

namespace vantorel {

// The shell command that opens the editor: $VISUAL, else $EDITOR (either as a command line, so
// "code --wait" works), else `editor` where the system has one, else `vi`. The form's path is
// the command's argument, never part of its text.
std::string EditorCommand(const char* visual, const char* editor);

// Runs `command` through `sh -c` with `path` as its argument and waits for it. Meanwhile a break
// or quit from the terminal is the editor's to take (it reaches the editor, not this process),
// and a hang-up or termination is passed on to the editor and told in the result.
EditorEnd RunEditor(const std::string& command, const std::string& path);

// Asks "Edit again? [Y/n] " on standard error and reads the answer from standard input: Enter or
// a word that begins with "y" edits again, one that begins with "n" or the end of the input does
// not. A break, hang-up or termination meanwhile is told in the answer.
EditAnswer AskEditAgain();

}  // namespace vantorel
