/*
 * Exercises the console's output operations and the line editor against a scripted terminal that
 * records each screen shown. Output changes only the screen model; the terminal is shown it when
 * the console waits for a key or pauses. Keys are queued first and consumed by ReadLine, so a test
 * sees intermediate states only through the recorded screens. A pending break is different: it
 * does not wait behind the queued keys but throws at the next output.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/line_editor.h"
#include "tests/support/scripted_terminal.h"

namespace vantorel {
namespace {

using testing::ScriptedTerminal;

class ConsoleTest : public ::testing::Test {
 protected:
  // Types `keys` and reads one line from wherever the cursor stands.
  std::string ReadTyped(std::string_view keys) {
    terminal.Type(keys);
    return ReadLine(console);
  }
  int Row() const { return console.screen().CursorRow(); }
  int Column() const { return console.screen().CursorColumn(); }
  // Takes the 1-based row that the cursor calls use. Rows drops trailing blanks, so a blank at the
  // end of a row shows only in the cursor column.
  std::string ScreenRow(int row) const { return console.screen().Rows()[row - 1]; }

  // Must stay ahead of console, which is built from it: members are initialized in the order of
  // declaration.
  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, ShowsTheScreenBeforeEachKeyWaitAndNotAfterEveryOutput) {
  console.PrintText("Select");
  console.PrintNumber(3);
  console.EndLine();
  console.FieldLine("Loss ", 1.2f);
  EXPECT_TRUE(terminal.shown.empty());

  EXPECT_EQ(ReadTyped("ab\r"), "ab");
  ASSERT_EQ(terminal.shown.size(), 3u);  // one per key
  EXPECT_EQ(terminal.shown[0].Rows()[0], "Select 3");
  EXPECT_EQ(terminal.shown[0].Rows()[1], "Loss  1.20");
  EXPECT_EQ(terminal.shown[0].CursorRow(), 3);
  EXPECT_EQ(terminal.shown[1].Rows()[2], "a");
  EXPECT_EQ(terminal.shown[2].Rows()[2], "ab");

  // A pause shows the screen too, so this output becomes visible without another key wait.
  console.PrintText(" later");
  console.Pause(std::chrono::milliseconds(500));
  ASSERT_EQ(terminal.shown.size(), 4u);
  EXPECT_EQ(terminal.shown[3].Rows()[2], "ab later");
  EXPECT_EQ(terminal.pauses,
            std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
}

TEST_F(ConsoleTest, ABreakTypedAheadActsAtTheNextOutputBeforeTheModelChanges) {
  const Screen before = console.screen();
  terminal.Type("12");
  terminal.PressBreak();
  EXPECT_THROW(console.PrintText("x"), OperatorBreak);
  EXPECT_EQ(console.screen(), before);
  EXPECT_EQ(terminal.KeysLeft(), 2u);  // the keys typed before it stay
  EXPECT_TRUE(terminal.shown.empty());
}

TEST_F(ConsoleTest, EveryOutputOperationActsOnAPendingBreak) {
  const std::function<void(Console&)> operations[] = {
      [](Console& c) { c.ClearScreen(); },  [](Console& c) { c.SetCursor(4, 20); },
      [](Console& c) { c.PrintText("t"); }, [](Console& c) { c.PrintNumber(1); },
      [](Console& c) { c.EndLine(); },      [](Console& c) { c.TabTo(9); },
      [](Console& c) { c.NextZone(); },     [](Console& c) { c.FieldLine("l", 2); },
      [](Console& c) { c.Write("? "); },    [](Console& c) { c.EraseBack(); },
  };
  // One console runs through the whole list, so comparing with an empty screen also proves that no
  // earlier operation left a mark.
  for (const auto& operation : operations) {
    terminal.PressBreak();
    EXPECT_THROW(operation(console), OperatorBreak);
    EXPECT_EQ(console.screen(), Screen{});
  }
}

TEST_F(ConsoleTest, PrintNumberAndFieldLineFollowTheFitRule) {
  console.PrintText(std::string(77, '.'));
  // The 77 dots leave columns 78 to 80, and the number needs six with its trailing blank, so it
  // moves whole to row 2.
  console.PrintNumber(-12.5f);  // "-12.5 " does not fit in the last 3 columns
  EXPECT_EQ(ScreenRow(2), "-12.5");
  console.EndLine();
  console.FieldLine("Two port splitter loss" + std::string(22, ' '), 1.2f);
  EXPECT_EQ(ScreenRow(3), "Two port splitter loss" + std::string(22, ' ') + " 1.20");
  EXPECT_EQ(Row(), 4);
  EXPECT_EQ(Column(), 1);
}

TEST_F(ConsoleTest, NumberLineOfTheDirectionalCouplerCount) {
  console.PrintText("There are currently");
  console.PrintNumber(3);
  // PrintNumber puts a blank in the sign's place and another after the digits; with this text's
  // own leading blank, two stand after the 3.
  console.PrintText(" Directional couplers");
  console.EndLine();
  EXPECT_EQ(ScreenRow(1), "There are currently 3  Directional couplers");
}

TEST_F(ConsoleTest, LineEditorEchoesAndEndsWithoutMovingTheCursor) {
  console.Write("? ");
  EXPECT_EQ(ReadTyped("a b~\r"), "a b~");
  EXPECT_EQ(ScreenRow(1), "? a b~");
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 7);
}

TEST_F(ConsoleTest, LineEditorRemovesCharactersWithBackspaceAndLeft) {
  console.Write("? ");
  terminal.Type("abc\b");
  // Left erases like Backspace instead of only moving: abc becomes ab, then a, and x makes ax.
  terminal.Press(Key::Of(Key::Kind::left));
  EXPECT_EQ(ReadTyped("x\r"), "ax");
  EXPECT_EQ(ScreenRow(1), "? ax");
  EXPECT_EQ(Column(), 5);
}

TEST_F(ConsoleTest, LineEditorNeverErasesWhatStoodBeforeTheLine) {
  console.Write("Prompt? ");
  terminal.Type("\b\x1b");
  terminal.Press(Key::Of(Key::Kind::left));
  EXPECT_EQ(ReadTyped("\r"), "");
  EXPECT_EQ(ScreenRow(1), "Prompt?");
  // The prompt fills columns 1 to 8, so column 9 shows that none of the three keys moved back over
  // its final blank.
  EXPECT_EQ(Column(), 9);
}

TEST_F(ConsoleTest, LineEditorEditsAcrossTheColumn80Boundary) {
  console.Write(std::string(45, '-'));
  // 35 characters reach column 80; the 36th starts the next row.
  terminal.Type(std::string(34, 'a') + "bc");
  terminal.Type("\b");
  // The keys are still only queued here; the cursor stands where the dashes ended until ReadLine
  // runs.
  EXPECT_EQ(Row(), 1);
  terminal.Type("\b");  // back onto column 80 of row 1
  terminal.Type("yz\r");
  const std::string line = ReadLine(console);
  EXPECT_EQ(line, std::string(34, 'a') + "yz");
  EXPECT_EQ(ScreenRow(1), std::string(45, '-') + std::string(34, 'a') + "y");
  EXPECT_EQ(ScreenRow(2), "z");
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(Column(), 2);

  // The screens shown while typing: after the 36th key the cursor stood on row 2; after the
  // two Backspaces on column 80 of row 1, with the cell blank.
  const auto& shown = terminal.shown;
  // One screen per key: 34 + 2 + 1 + 1 + 2 and the return make 41. The screen at index n shows the
  // state after n keys, so 36 follows the c and 38 the second Backspace.
  ASSERT_EQ(shown.size(), 41u);
  EXPECT_EQ(shown[36].CursorRow(), 2);
  EXPECT_EQ(shown[36].Rows()[1], "c");
  EXPECT_EQ(shown[38].CursorRow(), 1);
  EXPECT_EQ(shown[38].CursorColumn(), 80);
  EXPECT_EQ(shown[38].Cell(1, 80), ' ');
  EXPECT_EQ(shown[38].Rows()[1], "");
}

TEST_F(ConsoleTest, LineEditorWrapsAndScrollsOnRow24AndErasesBackAfterTheScroll) {
  console.SetCursor(24, 1);
  console.Write(std::string(79, '-'));
  // The p fills column 80 and the q wraps, scrolling the dashes up to row 23. Erasing both follows
  // the text to its new row, and the scroll is not undone.
  terminal.Type("pq\b\b\r");
  EXPECT_EQ(ReadLine(console), "");
  EXPECT_EQ(console.screen().ScrollCount(), 1u);
  EXPECT_EQ(ScreenRow(23), std::string(79, '-'));
  EXPECT_EQ(Row(), 23);
  EXPECT_EQ(Column(), 80);
}

TEST_F(ConsoleTest, LineEditorKeepsAtMost255Characters) {
  const std::string typed = std::string(254, 'a') + "bcd";
  EXPECT_EQ(ReadTyped(typed + "\r"), std::string(254, 'a') + "b");
  // 255 characters echoed from column 1: three full rows and 15 columns of the fourth.
  EXPECT_EQ(ScreenRow(4), std::string(14, 'a') + "b");
  EXPECT_EQ(Row(), 4);
  EXPECT_EQ(Column(), 16);

  console.EndLine();
  // The 256th x is dropped rather than remembered, so Backspace removes the 255th and y takes the
  // freed place.
  EXPECT_EQ(ReadTyped(std::string(256, 'x') + "\by\r"), std::string(254, 'x') + "y");
}

TEST_F(ConsoleTest, EscRemovesTheWholeLineLastFirst) {
  console.Write(std::string(45, '-'));
  // Of the 40 characters, 35 fill row 1 and 5 wrap to row 2. Esc has to erase back across the
  // boundary to column 46, from where the new text ends at column 48.
  EXPECT_EQ(ReadTyped(std::string(40, 'e') + "\x1b" + "de\r"), "de");
  EXPECT_EQ(ScreenRow(1), std::string(45, '-') + "de");
  EXPECT_EQ(ScreenRow(2), "");
  EXPECT_EQ(Column(), 48);
}

TEST_F(ConsoleTest, LineEditorIgnoresOtherKeys) {
  terminal.Type("a");
  terminal.Press(Key::Of(Key::Kind::other));
  terminal.Press(Key::Character('\x07'));
  terminal.Press(Key::Character('\x7f'));
  // Negative where char is signed and above 126 where it is not, so it lies outside the printable
  // range either way.
  terminal.Press(Key::Character(static_cast<char>(0xe9)));
  terminal.Type("\t");  // typed as a key without a character
  EXPECT_EQ(ReadTyped("b\r"), "ab");
  EXPECT_EQ(ScreenRow(1), "ab");
}

TEST_F(ConsoleTest, OperatorBreakMidLineEndsTheRead) {
  terminal.Type("ab");
  terminal.PressBreak();
  terminal.Type("cd\r");
  EXPECT_THROW(ReadLine(console), OperatorBreak);
  EXPECT_EQ(ScreenRow(1), "");  // it acted at the first echo
}

TEST_F(ConsoleTest, InputRunningOutWhileTypingThrowsInputEnded) {
  EXPECT_THROW(ReadTyped("abc"), InputEnded);
  EXPECT_EQ(ScreenRow(1), "abc");
  // The end of input lasts: a further read throws again instead of returning an empty line.
  EXPECT_THROW(ReadLine(console), InputEnded);
}

}  // namespace
}  // namespace vantorel
