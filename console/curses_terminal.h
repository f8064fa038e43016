#pragma once
// The full-screen form: ncurses on the process's own terminal (standard input and output).

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// The terminal of standard input and output driven by ncurses, or nullptr when ncurses cannot
// drive it (an unknown terminal type, or one without cursor addressing); the terminal is then
// left as it was. Expects setlocale(LC_CTYPE, "") to have been called.
std::unique_ptr<Terminal> OpenCursesTerminal();

}  // namespace vantorel
