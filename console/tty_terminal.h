#pragma once
// The full-screen form: the process's own terminal (standard input and output) in raw mode,
// shown through its terminfo description, one write per screen update.

#include <memory>
#include <string>

#include "console/terminal.h"

namespace vantorel {

// The terminal of standard input and output, or nullptr when its description is unknown or
// cannot show the screen (no cursor addressing, no way to clear); the terminal is then left as
// it was and `whyNot` says why in a few words. Expects setlocale(LC_CTYPE, "") to have been
// called.
std::unique_ptr<Terminal> OpenTtyTerminal(std::string& whyNot);

}  // namespace vantorel
