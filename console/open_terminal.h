#pragma once

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// The terminal for this process: ncurses when standard input and output are terminals it can
// drive, otherwise the plain transcript form.
std::unique_ptr<Terminal> OpenTerminal();

}  // namespace vantorel
