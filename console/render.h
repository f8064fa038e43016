#pragma once
// From one frame of the screen to the next on a real terminal: a pure function of the frame the
// terminal shows, the frame it is to show and what its description offers, giving the bytes to
// write. Lines end and scroll on the terminal as a teletype would have printed them: rows 1 to
// 24 are the terminal's scroll region, and a line that scrolls up is painted while it stands on
// row 24. Every sequence in the bytes is one the description gave; the description itself is
// read elsewhere (console/terminfo.h) and given here as the strings below.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace vantorel {

// A parameterised move of the description for the cells of the model (cup, hpa, cuf, ...): its
// strings, each made by the fill that the description's reader gives as it is first asked for.
// Empty where the description has no such capability.
class ParameterisedMove {
 public:
  // The capability with its two parameters filled in, padding removed.
  using Fill = std::function<std::string(int first, int second)>;

  ParameterisedMove() = default;
  // `count` strings; string i takes (i / perRow, i % perRow) as its parameters, or (i, 0) when
  // `perRow` is 0. Empty when `fill` is.
  ParameterisedMove(Fill fill, int count, int perRow);

  bool empty() const { return !fill_; }
  std::size_t size() const { return made_.size(); }
  void clear() { *this = ParameterisedMove(); }
  const std::string& operator[](int index) const;

 private:
  Fill fill_;
  int perRow_ = 0;
  mutable std::vector<std::string> made_;  // [index], empty until asked for
  mutable std::vector<bool> done_;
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

  std::string carriageReturn;      // cr
  std::string cursorDown;          // cud1
  std::string cursorUp;            // cuu1
  std::string cursorLeft;          // cub1
  std::string cursorRight;         // cuf1
  std::string scrollForward;       // ind
  std::string clearScreen;         // clear
  std::string clearLineEnd;        // el
  std::string scrollRegion;        // csr for rows 1 to 24
  std::string wholeRegion;         // csr for every row of the window
  ParameterisedMove::Fill region;  // csr with (top - 1, bottom - 1); empty without csr

  std::string enterAlternate;  // smcup
  std::string exitAlternate;   // rmcup
  std::string keypadOn;        // smkx
  std::string keypadOff;       // rmkx
  std::string attributesOff;   // sgr0
  std::string cursorVisible;   // cnorm

  // The parameterised moves, for the rows and columns of the screen model.
  ParameterisedMove address;   // cup: [(row - 1) * screenColumns + column - 1], rows 1-25
  ParameterisedMove toColumn;  // hpa: [column - 1]
  ParameterisedMove right;     // cuf: [n], n from 1 to 80 ([0] unused)
  ParameterisedMove left;      // cub: [n]
  ParameterisedMove down;      // cud: [n]
  ParameterisedMove up;        // cuu: [n]

  // The address of a cell of the model, empty without cup.
  const std::string& Address(int row, int column) const;
  // Whether the terminal can show the screen at all: cursor addressing and a way to clear.
  bool CanShowScreen() const { return !address.empty() && !clearScreen.empty(); }
  // Whether a line end on row 24 can scroll rows 1 to 24 alone.
  bool CanScroll() const {
    return !scrollForward.empty() && (!scrollRegion.empty() || rows == scrollingRows);
  }
};

// Takes a new window size into `capabilities`.
void ResizeCapabilities(TerminalCapabilities& capabilities, int rows, int columns);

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
