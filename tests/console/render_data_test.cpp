// The renderer as a pure function over capabilities built by hand: every byte it writes is one
// of the strings of the record, chosen by its length. This program links no terminal library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/render.h"

namespace vantorel {
namespace {

// `count` strings, string n made by `make` from n, from `from` on ([0] to [from - 1] empty).
template <typename Make>
std::vector<std::string> Table(int from, int count, Make make) {
  std::vector<std::string> table(static_cast<std::size_t>(count));
  for (int n = from; n < count; ++n) table[n] = make(n);
  return table;
}

// Addresses, the clear and the scroll region alone, each string telling what it is.
TerminalCapabilities Bare() {
  TerminalCapabilities t;
  t.autoMargins = true;
  t.lateWrap = true;
  t.clearScreen = "{clr}";
  t.scrollRegion = "{csr}";
  t.wholeRegion = "{all}";
  t.address.rowParts = Table(0, screenRows, [](int r) { return "{r" + std::to_string(r + 1); });
  t.address.columnParts =
      Table(0, screenColumns, [](int c) { return ";" + std::to_string(c + 1) + "}"; });
  return t;
}

// Every move besides.
TerminalCapabilities Full() {
  TerminalCapabilities t = Bare();
  t.carriageReturn = "\r";
  t.cursorDown = "{dn}";
  t.cursorUp = "{up}";
  t.cursorLeft = "{lf}";
  t.cursorRight = "{rt}";
  t.scrollForward = "{ind}";
  t.clearLineEnd = "{el}";
  t.toColumn = Table(0, screenColumns, [](int c) { return "{c" + std::to_string(c + 1) + "}"; });
  t.right = Table(1, screenColumns + 1, [](int n) { return "{+" + std::to_string(n) + "}"; });
  t.left = Table(1, screenColumns + 1, [](int n) { return "{-" + std::to_string(n) + "}"; });
  t.down = Table(1, screenRows + 1, [](int n) { return "{v" + std::to_string(n) + "}"; });
  t.up = Table(1, screenRows + 1, [](int n) { return "{^" + std::to_string(n) + "}"; });
  return t;
}

Screen Title() {
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(4, 20);
  screen.PrintText("Vantorel System Configuration Utility");
  screen.SetCursor(5, 20);
  screen.PrintText("This Utility requires a QKT.CNF file");
  screen.EndLine();
  return screen;
}

TEST(CursorAddresses, ARowPartAndAColumnPartInTheCapabilitysOrderOrTheCellWhole) {
  CursorAddresses parts = Bare().address;
  EXPECT_EQ(parts.At(1, 1), "{r1;1}");
  EXPECT_EQ(parts.At(25, 80), "{r25;80}");
  parts.columnFirst = true;
  EXPECT_EQ(parts.At(7, 3), ";3}{r7");
  CursorAddresses whole;
  whole.cells = Table(0, screenRows * screenColumns, [](int i) {
    return "<" + std::to_string(i / screenColumns + 1) + "," +
           std::to_string(i % screenColumns + 1) + ">";
  });
  EXPECT_EQ(whole.At(1, 1), "<1,1>");
  EXPECT_EQ(whole.At(4, 20), "<4,20>");
  EXPECT_EQ(whole.At(25, 80), "<25,80>");
  EXPECT_TRUE(CursorAddresses().empty());
  EXPECT_EQ(CursorAddresses().At(3, 3), "");
}

TEST(RenderFromData, AFreshScreenWithAddressesAlone) {
  EXPECT_EQ(Render(nullptr, Title(), Bare()),
            "{csr}{clr}{r4;20}Vantorel System Configuration Utility{r5;20}This Utility requires "
            "a QKT.CNF file{r6;1}");
  TerminalCapabilities whole = Bare();
  whole.address.rowParts.clear();
  whole.address.columnParts.clear();
  whole.address.cells = Table(0, screenRows * screenColumns, [](int i) {
    return "<" + std::to_string(i / screenColumns + 1) + "," +
           std::to_string(i % screenColumns + 1) + ">";
  });
  EXPECT_EQ(Render(nullptr, Title(), whole),
            "{csr}{clr}<4,20>Vantorel System Configuration Utility<5,20>This Utility requires a "
            "QKT.CNF file<6,1>");
}

// Of the ways the record gives, the shortest: an address (7 bytes) against a line down and 37
// left (9), then a carriage return and a line down (5) against an address (6).
TEST(RenderFromData, TheShortestWayTheRecordGives) {
  const TerminalCapabilities full = Full();
  const std::string bytes = Render(nullptr, Title(), full);
  EXPECT_EQ(bytes,
            "{csr}{clr}{r4;20}Vantorel System Configuration Utility{r5;20}This Utility requires "
            "a QKT.CNF file\r{dn}");
  EXPECT_EQ(Render(nullptr, Title(), full), bytes);  // the same frames, the same bytes

  // Along one row: the counted move, else the column address, else the address.
  Screen shown;
  shown.SetCursor(3, 1);
  shown.Write("abc");
  Screen next = shown;
  next.SetCursor(3, 40);
  next.Write("x");
  TerminalCapabilities t = full;
  EXPECT_EQ(Render(&shown, next, t), "{+36}x");
  t.right.clear();
  EXPECT_EQ(Render(&shown, next, t), "{c40}x");
  t.toColumn.clear();
  EXPECT_EQ(Render(&shown, next, t), "{r3;40}x");
  // A short way back: a carriage return and the row's own text written again, shorter than the
  // moves left.
  Screen back = shown;
  back.SetCursor(3, 2);
  EXPECT_EQ(Render(&shown, back, full), "\ra");
  back.SetCursor(3, 1);
  EXPECT_EQ(Render(&shown, back, full), "\r");
}

// A line end on row 24 is the record's index there, with the scroll region set.
TEST(RenderFromData, ALineEndOnRowTwentyFourIsTheIndex) {
  Screen shown;
  shown.SetCursor(24, 1);
  shown.Write("Select ?");
  Screen next = shown;
  next.EndLine();
  next.Write("x");
  EXPECT_EQ(Render(&shown, next, Full()), "\r{ind}x");
  // Without a scroll region on a window of 25 rows, the rows are painted where they now stand.
  TerminalCapabilities t = Full();
  t.scrollRegion.clear();
  EXPECT_EQ(Render(&shown, next, t), "\r{up}Select ?\r{dn}x{el}");
  t.cursorUp.clear();
  t.up.clear();
  EXPECT_EQ(Render(&shown, next, t), "{r23;1}Select ?\r{dn}x{el}");
}

// Each line cut a column short of the window's width.
TEST(RenderFromData, TheNoticeFromTheAddressesOfItsRows) {
  TerminalCapabilities t = Bare();
  t.rows = 10;
  t.columns = 12;
  EXPECT_EQ(RenderNotice("Please make this window larger.\nKeys typed", t),
            "{clr}Please make{r2;1}Keys typed");
}

}  // namespace
}  // namespace vantorel
