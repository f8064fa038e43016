#pragma once
// The plain form, for when standard input or output is not a terminal, or the terminal cannot
// show the screen: keys are read from the input's bytes as on every terminal (key_decoder.h),
// and the output is a readable transcript of the lines the screen shows, without a single escape
// sequence. A break byte (code 3) in the input ends the run as the break key does. On a terminal
// that echoes what is typed (canonical mode, as the terminal is found), the terminal's own echo and
// line editing stay, and a typed line is not printed a second time. A single-key question takes the
// first key of a line and drops the rest of it.

#include <memory>

#include "console/terminal.h"

namespace vantorel {

// Reads keys from `inputFd` and writes the transcript to `outputFd`; bytes that are not
// printable ASCII are shown as their code page glyphs when `utf8`, otherwise as "?". The
// descriptors stay open; the terminal watches SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives.
std::unique_ptr<Terminal> OpenPlainTerminal(int inputFd, int outputFd, bool utf8);

}  // namespace vantorel
