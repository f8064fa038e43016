#pragma once
// The 25-row by 80-column screen and its cursor, written like a teletype. Plain data: it knows
// nothing of terminals; a terminal only mirrors it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr int scrollingRows = 24;  // rows 1 to 24 scroll; row 25 stays
inline constexpr int printZoneWidth = 14;

class Screen {
 public:
  using Row = std::array<unsigned char, screenColumns>;  // bytes of the console's 8-bit set

  Screen();

  // Output operations; rows and columns are numbered from 1.
  void ClearScreen();
  void SetCursor(int row, int column);
  void PrintText(std::string_view text);  // one item, with the fit rule
  void Write(std::string_view text);      // character by character, without the fit rule
  void EndLine();
  void TabTo(int column);
  void NextZone();
  // Removes the character before the cursor: the cursor moves back onto its cell (onto column
  // 80 of the previous row from column 1) and the cell is blanked.
  void EraseBack();

  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  unsigned char Cell(int row, int column) const { return cells_[row - 1][column - 1]; }

  // Row `row` as text, trailing blanks kept (80 characters).
  std::string RowText(int row) const;
  // Rows 1 to 25, trailing blanks removed; for comparing whole screens in tests.
  std::vector<std::string> Rows() const;
  // Rows as Rows() gives them, up to the last that holds anything: what the screen shows.
  std::vector<std::string> RowsInUse() const;

  // Counters that tell a terminal what happened since it last looked: every ClearScreen and
  // every scroll of rows 1 to 24 adds one.
  std::uint64_t ClearCount() const { return clearCount_; }
  std::uint64_t ScrollCount() const { return scrollCount_; }

  // Equal contents and cursor; the counters are history, not contents.
  bool operator==(const Screen& other) const {
    return cells_ == other.cells_ && cursorRow_ == other.cursorRow_ &&
           cursorColumn_ == other.cursorColumn_;
  }

 private:
  void PutCharacter(unsigned char character);
  void ScrollUp();

  std::array<Row, screenRows> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  std::uint64_t clearCount_ = 0;
  std::uint64_t scrollCount_ = 0;
};

}  // namespace vantorel
