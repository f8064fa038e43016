#pragma once

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// The terminal for this process: ncurses when standard input and output are terminals it can
// drive, otherwise the plain transcript form. When both are terminals and the plain form is
// used, one line on standard error says why.
std::unique_ptr<Terminal> OpenTerminal();

}  // namespace vantorel
