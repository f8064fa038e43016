/*
 * Drives a Screen of 25 rows by 80 columns through its cursor, printing and erasing calls, then
 * compares where the cursor stands and what the rows hold. Cursor and Cell positions count from 1,
 * while the vector from Rows() counts from 0 and its texts come without trailing blanks. PrintText
 * moves an item that does not fit to the next row, whereas Write simply runs on at column 80. Each
 * test builds its own Screen, so no state passes between them; two value-parameterized suites
 * cover the column arithmetic of PrintText and NextZone.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

struct Position {
  int row;
  int column;
  bool operator==(const Position&) const = default;
};

Position CursorOf(const Screen& screen) {
  return {screen.CursorRow(), screen.CursorColumn()};
}

// Rows 1 to 24 labelled "row 1" to "row 24", and row 25 with a text of its own.
Screen LabelledScreen() {
  Screen screen;
  for (int row = 1; row <= screenRows; ++row) {
    // Each row is reached by SetCursor, because EndLine on row 24 would scroll: row 1 would be
    // lost and the scroll counts the tests expect would be off by one.
    screen.SetCursor(row, 1);
    screen.Write(row == screenRows ? "status" : "row " + std::to_string(row));
  }
  return screen;
}

// An item fits when column + length - 1 is at most 80. From column 42 a length of 40 would end at
// 81, so it starts at row 2, column 1 and leaves the cursor at column 41. A length of 81 fits
// nowhere: it still leaves row 1, fills row 2 and puts its last character on row 3.
struct FitCase {
  int column;          // where the item is printed
  std::size_t length;  // of the item
  Position itemStart;  // where its first character lands
  Position cursorAfter;
};

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, ItemStaysOnTheRowOnlyWhenItFits) {
  const FitCase& c = GetParam();
  Screen screen;
  screen.SetCursor(1, c.column);
  screen.PrintText(std::string(c.length, 'x'));
  EXPECT_EQ(screen.Cell(c.itemStart.row, c.itemStart.column), 'x');
  // Column 1 has no cell to its left on the same row.
  if (c.itemStart.column > 1) {
    EXPECT_EQ(screen.Cell(c.itemStart.row, c.itemStart.column - 1), ' ');
  }
  EXPECT_EQ(CursorOf(screen), c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Items, FitRule,
    ::testing::Values(FitCase{1, 80, {1, 1}, {2, 1}},    // fills the row exactly
                      FitCase{41, 40, {1, 41}, {2, 1}},  // fills the rest exactly
                      FitCase{42, 40, {2, 1}, {2, 41}},  // one too many
                      FitCase{1, 81, {2, 1}, {3, 2}},    // longer than a row, even from column 1
                      FitCase{79, 81, {2, 1}, {3, 2}}, FitCase{10, 5, {1, 10}, {1, 15}}));

TEST(ScreenTest, EmptyItemWritesNothing) {
  Screen screen;
  screen.SetCursor(3, 80);
  screen.PrintText("");
  EXPECT_EQ(CursorOf(screen), (Position{3, 80}));
}

TEST(ScreenTest, RowFilledToColumn80AndEndedIsFollowedByAnEmptyRow) {
  Screen screen;
  screen.PrintText(std::string(80, 'a'));
  // The 80th character has already moved the cursor to row 2, so this ends row 2, still empty, and
  // "next" lands on row 3.
  screen.EndLine();
  screen.PrintText("next");
  const auto rows = screen.Rows();
  EXPECT_EQ(rows[0], std::string(80, 'a'));
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "next");
}

TEST(ScreenTest, LongLabelWithANameThatFillsTheRowOrOverflowsIt) {
  const std::string label = "Current System File =" + std::string(24, ' ');
  ASSERT_EQ(label.size(), 45u);

  // 45 + 35 fills the row exactly and 45 + 36 is one too many. Both end at row 3, column 1, so
  // only the row texts tell the two outcomes apart.
  Screen fits;
  fits.PrintText(label);
  fits.PrintText(std::string(35, 'n'));
  fits.EndLine();
  EXPECT_EQ(fits.Rows()[0], label + std::string(35, 'n'));
  EXPECT_EQ(fits.Rows()[1], "");
  EXPECT_EQ(CursorOf(fits), (Position{3, 1}));

  Screen overflows;
  overflows.PrintText(label);
  overflows.PrintText(std::string(36, 'n'));
  overflows.EndLine();
  EXPECT_EQ(overflows.Rows()[0], "Current System File =");
  EXPECT_EQ(overflows.Rows()[1], std::string(36, 'n'));
  EXPECT_EQ(CursorOf(overflows), (Position{3, 1}));
}

TEST(ScreenTest, EndLineOnRow24ScrollsRows1To24AndLeavesRow25) {
  Screen screen = LabelledScreen();
  screen.SetCursor(24, 10);
  screen.EndLine();

  const auto rows = screen.Rows();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(rows[row - 1], "row " + std::to_string(row + 1));
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "status");
  EXPECT_EQ(CursorOf(screen), (Position{24, 1}));
  EXPECT_EQ(screen.ScrollCount(), 1u);
}

TEST(ScreenTest, EndLineAboveRow24MovesDownWithoutScrolling) {
  Screen screen = LabelledScreen();
  screen.SetCursor(23, 5);
  screen.EndLine();
  EXPECT_EQ(CursorOf(screen), (Position{24, 1}));
  EXPECT_EQ(screen.Rows()[0], "row 1");
  EXPECT_EQ(screen.ScrollCount(), 0u);
}

TEST(ScreenTest, WriteWrapsAtColumn80WithoutTheFitRuleAndScrollsOnRow24) {
  Screen screen = LabelledScreen();
  screen.SetCursor(24, 79);
  screen.Write("abc");
  const auto rows = screen.Rows();
  // The "b" in column 80 scrolls at once, before "c" is written. Index 22 is row 23, and offset 78
  // is its column 79.
  EXPECT_EQ(rows[22].substr(78), "ab");  // row 24 moved up to row 23
  EXPECT_EQ(rows[23], "c");
  EXPECT_EQ(rows[24], "status");
  EXPECT_EQ(CursorOf(screen), (Position{24, 2}));
  EXPECT_EQ(screen.ScrollCount(), 1u);

  Screen fresh;
  fresh.SetCursor(1, 70);
  fresh.Write(std::string(20, 'w'));  // PrintText would start it on the next row
  // Columns 70 to 80 take 11 of the 20 characters, which leaves 9 for row 2.
  EXPECT_EQ(fresh.Rows()[0], std::string(69, ' ') + std::string(11, 'w'));
  EXPECT_EQ(fresh.Rows()[1], std::string(9, 'w'));
}

TEST(ScreenTest, WritingIntoColumn80MovesTheCursorOnAtOnce) {
  Screen screen;
  screen.SetCursor(5, 80);
  screen.Write("z");
  EXPECT_EQ(screen.Cell(5, 80), 'z');
  EXPECT_EQ(CursorOf(screen), (Position{6, 1}));
}

// Zones start at columns 1, 15, 29, 43 and 57. From 47 the next start is 57; from 57 onwards there
// is none left and the line ends.
struct ZoneCase {
  int from;
  Position to;
};

class NextZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(NextZoneTest, MovesToTheNextZoneOrEndsTheLine) {
  const ZoneCase& c = GetParam();
  Screen screen;
  screen.Write(std::string(80, 'x'));  // row 1 full of x, cursor on row 2
  screen.Write(std::string(80, 'x'));
  screen.SetCursor(1, c.from);
  screen.NextZone();
  EXPECT_EQ(CursorOf(screen), c.to);
  // The move writes blanks over what it passes.
  const std::string row = screen.RowText(1);
  EXPECT_EQ(row.substr(0, c.from - 1), std::string(c.from - 1, 'x'));
  if (c.to.row == 1) {
    EXPECT_EQ(row.substr(c.from - 1, c.to.column - c.from), std::string(c.to.column - c.from, ' '));
    // Blanking stops short of the column the cursor lands on.
    EXPECT_EQ(row[c.to.column - 1], 'x');
  } else {
    // Ending the line blanks nothing, not even from the cursor to column 80.
    EXPECT_EQ(row, std::string(80, 'x'));
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, NextZoneTest,
                         ::testing::Values(ZoneCase{1, {1, 15}}, ZoneCase{14, {1, 15}},
                                           ZoneCase{15, {1, 29}}, ZoneCase{29, {1, 43}},
                                           ZoneCase{47, {1, 57}}, ZoneCase{56, {1, 57}},
                                           ZoneCase{57, {2, 1}}, ZoneCase{70, {2, 1}},
                                           ZoneCase{80, {2, 1}}));

TEST(ScreenTest, TabToWritesBlanksForwardAndEndsTheLineFirstWhenBeyond) {
  Screen screen;
  screen.Write("abc");
  screen.TabTo(10);
  EXPECT_EQ(CursorOf(screen), (Position{1, 10}));
  screen.TabTo(10);
  EXPECT_EQ(CursorOf(screen), (Position{1, 10}));
  screen.Write("d");
  // The "d" left the cursor at column 11, already past 5, so the line ends first and the tab runs
  // on row 2.
  screen.TabTo(5);
  EXPECT_EQ(CursorOf(screen), (Position{2, 5}));
  EXPECT_EQ(screen.Rows()[0], "abc      d");
  EXPECT_EQ(screen.Rows()[1], "");
  // Blanks go only as far as column 79; one written into column 80 would carry the cursor to row
  // 3.
  screen.TabTo(80);
  EXPECT_EQ(CursorOf(screen), (Position{2, 80}));
}

TEST(ScreenTest, EraseBackBlanksTheCellBeforeTheCursorAcrossARowBoundary) {
  Screen screen;
  screen.Write(std::string(81, 'e'));
  ASSERT_EQ(CursorOf(screen), (Position{2, 2}));
  screen.EraseBack();
  EXPECT_EQ(CursorOf(screen), (Position{2, 1}));
  screen.EraseBack();
  EXPECT_EQ(CursorOf(screen), (Position{1, 80}));
  EXPECT_EQ(screen.Rows()[0], std::string(79, 'e'));
  EXPECT_EQ(screen.Rows()[1], "");

  Screen top;
  // At row 1, column 1 there is no cell before the cursor, so it stays put.
  top.EraseBack();
  EXPECT_EQ(CursorOf(top), (Position{1, 1}));
}

TEST(ScreenTest, ClearScreenBlanksEveryRowIncludingRow25) {
  Screen screen = LabelledScreen();
  screen.ClearScreen();
  EXPECT_EQ(screen.Rows(), std::vector<std::string>(screenRows));
  EXPECT_EQ(CursorOf(screen), (Position{1, 1}));
  EXPECT_EQ(screen.ClearCount(), 1u);
  // A screen that has just counted a clear still has to equal a new one.
  EXPECT_EQ(screen, Screen{});
}

TEST(ScreenTest, CellsHoldRawBytes) {
  Screen screen;
  // Six bytes, each taking one cell: the escape sequence is stored, not carried out. Cell has to
  // give 0xff as an unsigned value, since a signed char would compare as -1.
  screen.Write("\x07\x1b[2J\xff");
  EXPECT_EQ(screen.Cell(1, 1), 0x07);
  EXPECT_EQ(screen.Cell(1, 2), 0x1b);
  EXPECT_EQ(screen.Cell(1, 6), 0xff);
  EXPECT_EQ(CursorOf(screen), (Position{1, 7}));
}

TEST(ScreenTest, SetCursorOutsideTheScreenStaysOnIt) {
  Screen screen;
  // Row and column are each brought to their nearest limit independently.
  screen.SetCursor(0, 200);
  EXPECT_EQ(CursorOf(screen), (Position{1, 80}));
  screen.SetCursor(99, -4);
  EXPECT_EQ(CursorOf(screen), (Position{25, 1}));
}

// What a screen shows: its rows up to the last that holds anything, empty rows between kept.
TEST(ScreenTest, RowsInUseEndAtTheLastRowThatHoldsAnything) {
  Screen screen;
  EXPECT_TRUE(screen.RowsInUse().empty());
  screen.PrintText("a ");
  screen.EndLine();
  screen.EndLine();
  screen.PrintText("b");
  screen.EndLine();
  // The trailing blank of "a " is dropped, and row 4, where the cursor now waits, does not count
  // as in use.
  EXPECT_EQ(screen.RowsInUse(), (std::vector<std::string>{"a", "", "b"}));
  screen.ClearScreen();
  EXPECT_TRUE(screen.RowsInUse().empty());
}

}  // namespace
}  // namespace vantorel
