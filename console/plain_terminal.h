#pragma once
// The plain form, for when standard input or output is not a terminal: keys are the input's
// bytes, and the output is a readable transcript of the lines the screen shows, without a single
// escape sequence.

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// Reads keys from `inputFd` and writes the transcript to `outputFd`; bytes that are not
// printable ASCII are shown as their code page glyphs when `utf8`, otherwise as "?". The
// descriptors stay open; the terminal watches SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives.
std::unique_ptr<Terminal> OpenPlainTerminal(int inputFd, int outputFd, bool utf8);

}  // namespace vantorel
