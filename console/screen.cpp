#include "console/screen.h"

#include <algorithm>

namespace vantorel {

namespace {

constexpr unsigned char blank = ' ';

Screen::Row BlankRow() {
  Screen::Row row;
  row.fill(blank);
  return row;
}

}  // namespace

Screen::Screen() {
  cells_.fill(BlankRow());
}

void Screen::ClearScreen() {
  cells_.fill(BlankRow());
  cursorRow_ = 1;
  cursorColumn_ = 1;
  ++clearCount_;
}

void Screen::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, screenRows);
  cursorColumn_ = std::clamp(column, 1, screenColumns);
}

// The fit rule: an item that does not fit in the rest of the row starts on the next one; an item
// longer than a row always does, even from column 1.
void Screen::PrintText(std::string_view text) {
  if (static_cast<std::size_t>(cursorColumn_ - 1) + text.size() > screenColumns) EndLine();
  Write(text);
}

void Screen::Write(std::string_view text) {
  for (char character : text) PutCharacter(static_cast<unsigned char>(character));
}

// From row 24 (or from row 25, where the program never writes) the scrolling area scrolls and
// the cursor stays on row 24.
void Screen::EndLine() {
  cursorColumn_ = 1;
  if (cursorRow_ < scrollingRows) {
    ++cursorRow_;
  } else {
    ScrollUp();
    cursorRow_ = scrollingRows;
  }
}

void Screen::TabTo(int column) {
  column = std::clamp(column, 1, screenColumns);
  if (cursorColumn_ > column) EndLine();
  while (cursorColumn_ < column) PutCharacter(blank);
}

void Screen::NextZone() {
  const int c0 = cursorColumn_ - 1;
  const int p = printZoneWidth - c0 % printZoneWidth;
  if (c0 + p + printZoneWidth >= screenColumns) {
    EndLine();
  } else {
    for (int i = 0; i < p; ++i) PutCharacter(blank);
  }
}

void Screen::EraseBack() {
  if (cursorColumn_ > 1) {
    --cursorColumn_;
  } else if (cursorRow_ > 1) {
    --cursorRow_;
    cursorColumn_ = screenColumns;
  } else {
    return;  // nothing stands before the top left cell
  }
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = blank;
}

std::string Screen::RowText(int row) const {
  const Row& cells = cells_.at(row - 1);
  return std::string(cells.begin(), cells.end());
}

std::vector<std::string> Screen::RowsInUse() const {
  std::vector<std::string> rows = Rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::string> Screen::Rows() const {
  std::vector<std::string> rows;
  rows.reserve(screenRows);
  for (int row = 1; row <= screenRows; ++row) {
    std::string text = RowText(row);
    text.erase(text.find_last_not_of(blank) + 1);
    rows.push_back(std::move(text));
  }
  return rows;
}

// Writing into column 80 moves the cursor on at once to column 1 of the next row.
void Screen::PutCharacter(unsigned char character) {
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = character;
  if (cursorColumn_ < screenColumns) {
    ++cursorColumn_;
  } else {
    EndLine();
  }
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.begin() + scrollingRows, cells_.begin());
  cells_[scrollingRows - 1] = BlankRow();
  ++scrollCount_;
}

}  // namespace vantorel
