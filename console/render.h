#pragma once
// From one frame of the screen to the next on a real terminal: a pure function of the frame the
// terminal shows, the frame it is to show and what its description offers, giving the bytes to
// write. Lines end and scroll on the terminal as a teletype would have printed them: rows 1 to
// 24 are the terminal's scroll region, and a line that scrolls up is painted while it stands on
// row 24. Every sequence in the bytes is one the description gave; the description itself is
// read elsewhere (console/terminfo.h), its parameterised strings filled in there for every value
// the screen needs, and given here as the strings and tables below.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace vantorel {

// The cursor addresses of the cells of the model, as the description's cup gives them. Where
// cup is a part for one of its parameters followed by a part for the other (as on every terminal
// of the ANSI family), only the parts are kept, and a cell's address is its row's part and its
// column's joined in the capability's order; otherwise every cell's address is kept whole.
struct CursorAddresses {
  std::vector<std::string> rowParts;     // [row - 1], rows 1 to 25
  std::vector<std::string> columnParts;  // [column - 1], columns 1 to 80
  bool columnFirst = false;              // the column's part comes first
  std::vector<std::string> cells;        // without parts: [(row - 1) * screenColumns + column - 1]

  bool empty() const { return rowParts.empty() && cells.empty(); }
  // The address of a cell of the model; empty without cup.
  std::string At(int row, int column) const;
};

// What one terminal offers: its size, whether it shows UTF-8, and the strings of its
// description, parameters filled in and padding removed. An empty string or table: the
// description has no such capability.
struct TerminalCapabilities {
  int rows = screenRows;  // the window's size
  int columns = screenColumns;
  bool utf8 = false;  // code page glyphs as UTF-8; "?" otherwise

  bool autoMargins = false;  // am: writing the last column moves the cursor on
  bool lateWrap = false;     // xenl: ... only once the next character comes

  std::string carriageReturn;  // cr
  std::string cursorDown;      // cud1
  std::string cursorUp;        // cuu1
  std::string cursorLeft;      // cub1
  std::string cursorRight;     // cuf1
  std::string scrollForward;   // ind
  std::string clearScreen;     // clear
  std::string clearLineEnd;    // el
  std::string scrollRegion;    // csr for rows 1 to 24
  std::string wholeRegion;     // csr for every row of the window
  // csr as the description gives it, parameters unfilled: the region of the window's every row
  // for a new size (ResizeCapabilities in console/terminfo.h). The renderer never reads it.
  std::string regionForm;

  std::string enterAlternate;  // smcup
  std::string exitAlternate;   // rmcup
  std::string keypadOn;        // smkx
  std::string keypadOff;       // rmkx
  std::string attributesOff;   // sgr0
  std::string cursorVisible;   // cnorm

  // The parameterised moves for the rows and columns of the screen model, each filled in for
  // every value the screen needs as the description is read.
  CursorAddresses address;            // cup
  std::vector<std::string> toColumn;  // hpa: [column - 1]
  std::vector<std::string> right;     // cuf: [n], n from 1 to 80 ([0] unused)
  std::vector<std::string> left;      // cub: [n]
  std::vector<std::string> down;      // cud: [n], n from 1 to 25
  std::vector<std::string> up;        // cuu: [n]

  // The address of a cell of the model, empty without cup.
  std::string Address(int row, int column) const { return address.At(row, column); }
  // Whether the terminal can show the screen at all: cursor addressing and a way to clear.
  bool CanShowScreen() const { return !address.empty() && !clearScreen.empty(); }
  // Whether a line end on row 24 can scroll rows 1 to 24 alone.
  bool CanScroll() const {
    return !scrollForward.empty() && (!scrollRegion.empty() || rows == scrollingRows);
  }
};

// Whether a window of this size shows the whole screen: 80 columns and the 24 rows that the
// program writes (row 25, never written, is shown where there is one).
bool WindowFits(int rows, int columns);

// The bytes that make the terminal, showing `shown`, show `next` with its cursor. Without
// `shown` (at the start, after a resize, a suspend or the notice) the scroll region is set and
// the whole screen painted anew.
std::string Render(const Screen* shown, const Screen& next, const TerminalCapabilities& terminal);

// The bytes that clear the window and show the lines of `notice` (separated by line feeds) from
// its top, each cut to the window's width, as many as it has rows for.
std::string RenderNotice(std::string_view notice, const TerminalCapabilities& terminal);

}  // namespace vantorel
