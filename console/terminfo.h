#pragma once
// Everything the program takes from the terminfo description of a terminal, read in one place:
// the renderer's capabilities, the region for a new window size, the key strings. The renderer
// and the key decoder get them as plain data and never read a description themselves: every
// parameterised string is filled in here, once, for every value the screen needs. <term.h>
// defines every capability name as a macro, so it is included by terminfo.cpp alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/render.h"

namespace vantorel {

struct TerminalDescription {
  TerminalCapabilities capabilities;  // for the window size it was read for
  KeyStrings keys;
};

// Why the terminal library (libtinfo), which is loaded the first time this or any routine below
// needs it, cannot read descriptions: as a few words for "plain form, as ..."; empty when it can.
std::string TerminfoUnavailable();

// The description of the terminal type `type` (the TERM variable when null) for the terminal on
// `fd` (-1 for none), with a window of `rows` by `columns`; nothing when there is no such
// description or no terminal library. Nothing of the description stays set up afterwards.
std::optional<TerminalDescription> ReadTerminalDescription(const char* type, int fd, int rows,
                                                           int columns, bool utf8);

// Takes a new window size into `capabilities`, read by ReadTerminalDescription.
void ResizeCapabilities(TerminalCapabilities& capabilities, int rows, int columns);

// The addresses of the cells of the model from `form`, a cup capability as a description gives
// it: its parts for the rows and for the columns where it splits into the two, every cell's
// address otherwise; empty when `form` is.
CursorAddresses ExpandAddresses(std::string_view form);

// `form`, a capability of one parameter (hpa, cuf, ...), filled in with each of `from` to
// `to` - 1 at [from] to [to - 1], padding removed; empty when `form` is.
std::vector<std::string> ExpandTable(std::string_view form, int from, int to);

}  // namespace vantorel
