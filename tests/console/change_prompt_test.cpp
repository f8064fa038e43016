/*
 * Drives the change prompt and number entry through a scripted terminal, whose keys are queued
 * before the call, then compares the answer, the screen rows and the cursor. The typed lines also
 * go straight to AnswerItem, so the splitting rules are checked with and without a screen. Number
 * cases chain AnswerItem into NumberReading, and ReadNumber is checked for its prompt, line end
 * and overflow failure.
 */
#include "console/change_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "config/failure.h"
#include "config/number_text.h"
#include "tests/support/scripted_terminal.h"

namespace vantorel {
namespace {

using testing::ScriptedTerminal;

const std::string promptRow = "Input change or <enter> to leave unchanged ? ";

struct ItemCase {
  std::string typed;
  std::string answer;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing case; the brackets
// make kept trailing blanks visible.
void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << "[" << c.typed << "] -> [" << c.answer << "]";
}

class ChangePromptItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ChangePromptItem, TakesTheItemOfTheTypedLine) {
  const ItemCase& c = GetParam();
  ScriptedTerminal terminal(c.typed + "\r");
  Console console(terminal);
  EXPECT_EQ(ChangePrompt(console), c.answer);
  EXPECT_EQ(AnswerItem(c.typed), c.answer);
}

// Leading blanks are skipped, then the item ends at a comma or, if it starts with a quote, at the
// closing quote. A quote after the start is plain text, so only the comma ends the item there.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChangePromptItem,
    ::testing::Values(ItemCase{"", ""}, ItemCase{"    ", ""}, ItemCase{"12", "12"},
                      ItemCase{"  abc  ", "abc  "},  // trailing blanks kept
                      ItemCase{"Main St, Apt 4", "Main St"},
                      ItemCase{"\"Main St, Apt 4\"", "Main St, Apt 4"},
                      ItemCase{"  \"quoted\" and, the rest", "quoted"},
                      ItemCase{"\"\"", ""},  // nothing between the quotes: unchanged
                      ItemCase{"\"unclosed, to the end ", "unclosed, to the end "},
                      ItemCase{"a \"b\", c", "a \"b\""},  // a later quote is ordinary
                      ItemCase{",12", ""}, ItemCase{"12,5", "12"}));

TEST(ChangePromptTest, PromptRowsAndTheCursorOnTheNextRowAfterwards) {
  // The first return ends 12.5, the second is the empty answer to the later call. Four characters
  // and a return make the five screens counted below.
  ScriptedTerminal terminal("12.5\r\r");
  Console console(terminal);
  console.PrintText("Top end frequency");
  console.EndLine();

  ChangePrompt(console);
  // Typing begins at column 46.
  ASSERT_EQ(terminal.shown.size(), 5u);
  EXPECT_EQ(terminal.shown[0].CursorRow(), 2);
  EXPECT_EQ(terminal.shown[0].CursorColumn(), 46);
  EXPECT_EQ(console.screen().CursorRow(), 3);
  EXPECT_EQ(console.screen().CursorColumn(), 1);

  ChangePrompt(console);  // the empty answer ends the line as well
  const auto rows = console.screen().Rows();
  EXPECT_EQ(rows[0], "Top end frequency");
  EXPECT_EQ(rows[1], promptRow + "12.5");
  EXPECT_EQ(rows[2], "Input change or <enter> to leave unchanged ?");
  EXPECT_EQ(console.screen().CursorRow(), 4);
  EXPECT_EQ(console.screen().CursorColumn(), 1);
}

TEST(ChangePromptTest, PromptIsWrittenWithoutTheFitRuleAndScrollsOnRow24) {
  ScriptedTerminal terminal("abc\r");
  Console console(terminal);
  console.SetCursor(24, 60);
  ChangePrompt(console);
  const auto rows = console.screen().Rows();
  // 21 characters of the prompt on the old row 24 (now 23), the rest and the echo below it.
  EXPECT_EQ(rows[21], std::string(59, ' ') + promptRow.substr(0, 21));
  // Two scrolls have happened, one when the prompt wrapped past column 80 and one when the line
  // ended, so the text begun on row 24 stands at indexes 21 and 22.
  EXPECT_EQ(rows[22], promptRow.substr(21) + "abc");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(console.screen().CursorRow(), 24);
  EXPECT_EQ(console.screen().CursorColumn(), 1);
}

struct ReadingCase {
  std::string answer;
  double value;
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << "[" << c.answer << "] -> " << c.value;
}

class NumberReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(NumberReadingTest, ReadsTheAnswerOfANumberField) {
  const ReadingCase& c = GetParam();
  EXPECT_EQ(NumberReading(AnswerItem(c.answer)), c.value);
}

// D starts an exponent as E does, and an exponent without digits makes the whole reading 0: hence
// 12.5dB gives 0, while 12.5 dB stops at the blank and gives 12.5. AnswerItem has already cut 12,5
// to 12.
INSTANTIATE_TEST_SUITE_P(Answers, NumberReadingTest,
                         ::testing::Values(ReadingCase{"12", 12}, ReadingCase{"12.5 dB", 12.5},
                                           ReadingCase{"12.5x", 12.5}, ReadingCase{"-3", -3},
                                           ReadingCase{"+4", 4}, ReadingCase{".5", 0.5},
                                           ReadingCase{"1E3", 1000}, ReadingCase{"1e3", 1000},
                                           ReadingCase{"1D3", 1000}, ReadingCase{"1 2", 1},
                                           ReadingCase{"12,5", 12}, ReadingCase{"abc", 0},
                                           ReadingCase{"12E", 0}, ReadingCase{"12.5dB", 0},
                                           ReadingCase{"&H1F", 31}, ReadingCase{"", 0}));

TEST(NumberReadingTest, SkipsBlanksTabsAndLineFeedsFirst) {
  EXPECT_EQ(NumberReading(" \t\n 7"), 7);
  EXPECT_EQ(NumberReading("\r7"), 0);
}

TEST(ReadNumberTest, WritesThePromptReadsTheWholeLineAndEndsIt) {
  ScriptedTerminal terminal("  3, 4\r");
  Console console(terminal);
  console.PrintText("Enter selection");
  EXPECT_EQ(ReadNumber(console, " now", 100), 3);
  // The prompt adds a question mark and one blank, and two typed blanks follow. The echo keeps the
  // whole line although the value stops at the comma.
  EXPECT_EQ(console.screen().Rows()[0], "Enter selection now?   3, 4");
  EXPECT_EQ(console.screen().CursorRow(), 2);
  EXPECT_EQ(console.screen().CursorColumn(), 1);
}

// A number beyond a Real fails at the location given, once the answer's line has ended.
TEST(ReadNumberTest, ANumberBeyondARealIsOverflowAtTheLocationGiven) {
  ScriptedTerminal terminal("1E39\r");
  Console console(terminal);
  try {
    ReadNumber(console, "", 3160);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, (Failure{FailureCode::overflow, 3160}));
  }
  EXPECT_EQ(console.screen().CursorRow(), 2);
}

}  // namespace
}  // namespace vantorel
