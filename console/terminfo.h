#pragma once
// Everything the program takes from the terminfo description of a terminal, read in one place:
// the renderer's capabilities, the region for a new window size, the key strings. The renderer
// and the key decoder get them as plain data and never read a description themselves. <term.h>
// defines every capability name as a macro, so it is included by terminfo.cpp alone.

#include <optional>

#include "console/key_decoder.h"
#include "console/render.h"

namespace vantorel {

struct TerminalDescription {
  TerminalCapabilities capabilities;  // for the window size it was read for
  KeyStrings keys;
};

// The description of the terminal type `type` (the TERM variable when null) for the terminal on
// `fd` (-1 for none), with a window of `rows` by `columns`; nothing when there is no such
// description. Nothing of the description stays set up afterwards.
std::optional<TerminalDescription> ReadTerminalDescription(const char* type, int fd, int rows,
                                                           int columns, bool utf8);

}  // namespace vantorel
