#pragma once

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// The terminal for this process: the full-screen form when standard input and output are a
// terminal whose description can show the screen, otherwise the plain transcript form. When both
// are a terminal and the plain form is used, one line on standard error says why.
std::unique_ptr<Terminal> OpenTerminal();

}  // namespace vantorel
