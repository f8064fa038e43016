// The failure report, the missing-file question, the mode menu's answers and the category
// selector's rounding.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/failure.h"
#include "control/handle_failure.h"
#include "control/menus.h"
#include "tests/support/session.h"

namespace vantorel {
namespace {

using testing::Session;

// Runs the steps around the dialogue on a simulated console and reads back what they leave: screen
// rows, cursor, unread keys or a thrown Failure. Each case with a console builds its own Session,
// so the cursor and the key queue start fresh. A Failure travels both ways here: the tests hand
// one in to the report and the question, while the selector and the mode menu throw one that is
// caught and compared by code and location.
const std::string questionRow = "Would you like to create a configuration file ";

TEST(WriteFailureReportTest, CodeNextZoneLocation) {
  struct Case {
    Failure failure;
    int column;
    std::string row;
  };
  // The words after the code start at the next 14-column print zone (columns 1, 15, 29, 43, 57).
  // From column 1 the code 62 fills columns 2 and 3, and the words start at 15. From column 47 the
  // code 53 reaches column 49, so they start at 57. Column 47 is where the cursor stands after the
  // 46 characters of the question.
  for (const Case& c : {
           Case{{FailureCode::inputPastEnd, 330}, 1, " 62           in line# 330"},
           Case{{FailureCode::overflow, 3170}, 1, " 6            in line# 3170"},
           Case{{FailureCode::fileNotFound, 310},
                47,
                std::string(46, 'x') + " 53       in line# 310"},
       }) {
    Session s;
    s.console.SetCursor(5, 1);
    s.console.PrintText(std::string(c.column - 1, 'x'));
    WriteFailureReport(s.console, c.failure);
    EXPECT_EQ(s.console.screen().Rows()[4], c.row);
    EXPECT_EQ(s.console.screen().CursorRow(), 6);
    EXPECT_EQ(s.console.screen().CursorColumn(), 1);
  }
}

class MissingFileTest : public ::testing::Test {
 protected:
  // As after the title screen: the cursor at row 9, column 1.
  FailureOutcome Handle(Session& s, Failure failure) {
    s.console.SetCursor(9, 1);
    return HandleFailure(s.dialogue, failure);
  }
  // The one pair of code and location that brings up the question; a change to either half must
  // lead straight to the report.
  static constexpr Failure missing{FailureCode::fileNotFound, 310};
};

TEST_F(MissingFileTest, YesGoesOnWithTheRecordAsItIs) {
  for (const char* key : {"y", "Y"}) {
    Session s(key);
    s.dialogue.config.systemFile = "kept";
    EXPECT_EQ(Handle(s, missing), FailureOutcome::continueDialogue);
    std::vector<std::string> rows = s.console.screen().Rows();
    EXPECT_EQ(rows[8], "The Configuration file does not reside on the");
    EXPECT_EQ(rows[9], "currently logged drive/disk.");
    EXPECT_EQ(rows[10], "Would you like to create a configuration file");  // no echo
    // Rows() gives a row without its trailing blank, so the cursor is what shows that the question
    // ends in one: 46 characters, then column 47.
    EXPECT_EQ(s.console.screen().CursorColumn(), 47);
    EXPECT_EQ(s.terminal.KeysLeft(), 0u);
    EXPECT_EQ(s.dialogue.config.systemFile, "kept");
  }
}

TEST_F(MissingFileTest, AnyOtherKeyGivesTheReportBehindTheQuestion) {
  for (Key key :
       {Key::Character('n'), Key::Character('N'), Key::Character(' '), Key::Of(Key::Kind::enter),
        Key::Of(Key::Kind::escape), Key::Of(Key::Kind::left), Key::Of(Key::Kind::other)}) {
    SCOPED_TRACE(static_cast<int>(key.kind) * 1000 + key.character);
    Session s;
    s.terminal.Press(key);
    s.terminal.Type("y");  // one key only: the question takes no Enter
    EXPECT_EQ(Handle(s, missing), FailureOutcome::reported);
    // Two blanks meet before 53: the one ending the question and the one the report puts before
    // the code.
    EXPECT_EQ(s.console.screen().Rows()[10], questionRow + " 53       in line# 310");
    EXPECT_EQ(s.terminal.KeysLeft(), 1u);
  }
}

// Only the missing file at start is offered to be created; a 53 elsewhere, for example a
// directory that vanished during a save, is reported like any failure.
TEST_F(MissingFileTest, OtherFailuresAreReportedWithoutAQuestion) {
  for (Failure failure :
       {Failure{FailureCode::fileNotFound, 2590}, Failure{FailureCode::fileNotFound, 2120},
        Failure{FailureCode::pathFileAccessError, 310}, Failure{FailureCode::inputPastEnd, 690}}) {
    SCOPED_TRACE(failure.location);
    // The waiting y would be read as an answer if a question came up, so one key left shows that
    // none was asked.
    Session s("y");
    EXPECT_EQ(Handle(s, failure), FailureOutcome::reported);
    std::string code = std::to_string(static_cast<int>(failure.code));
    std::string row = " " + code + std::string(13 - code.size(), ' ') + "in line# " +
                      std::to_string(failure.location);
    std::vector<std::string> rows = s.console.screen().Rows();
    EXPECT_EQ(rows[8], row);
    EXPECT_EQ(rows[9], "");
    EXPECT_EQ(s.terminal.KeysLeft(), 1u);
  }
}

TEST(CategorySelectorTest, RoundsHalvesToEven) {
  struct Case {
    Real choice;
    int selector;
  };
  // A tie goes to the even neighbour: 0.5 and -0.5 to 0, 1.5 to 2, but 2.5 back to 2. At the lower
  // limit -32768.5 is a tie too and rounds to -32768, which still fits.
  for (Case c :
       {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{4.5f, 4}, Case{0.6f, 1},
        Case{0.49f, 0}, Case{-0.5f, 0}, Case{-1.5f, -2}, Case{3.4f, 3}, Case{32767, 32767},
        Case{32767.4f, 32767}, Case{-32768, -32768}, Case{-32768.5f, -32768}}) {
    EXPECT_EQ(CategorySelector(c.choice), c.selector) << c.choice;
  }
}

TEST(CategorySelectorTest, OutsideSixteenBitsIsOverflowAt3170) {
  const Real infinity = std::numeric_limits<Real>::infinity();
  // What counts is the rounded value: 32767.5 is a tie that goes up to 32768 and overflows, and
  // -32768.6 goes to -32769. Infinities and NaN have no whole number and give the same failure.
  for (Real choice : {32767.5f, 32768.f, -32768.6f, -32769.f, 40000.f, 1e30f, -1e30f, infinity,
                      -infinity, std::numeric_limits<Real>::quiet_NaN()}) {
    try {
      CategorySelector(choice);
      ADD_FAILURE() << choice << " gave a selector";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure, (Failure{FailureCode::overflow, 3170})) << choice;
    }
  }
}

TEST(ModeMenuTest, Screen) {
  Session s("2\r");
  ModeMenu(s.console);
  std::vector<std::string> rows = s.console.screen().Rows();
  // All 25 rows are compared, so text on a row not set here fails the test as well.
  std::vector<std::string> expected(25);
  expected[0] =
      std::string(14, ' ') + "  Vantorel Configuration Utility  Ver. " + std::string(versionText);
  expected[3] = std::string(19, ' ') + " With this utility you can:";
  expected[4] = std::string(19, ' ') + "  [1] review and change all categories";
  expected[5] = std::string(19, ' ') + "  [2] select from a menu of items";
  expected[7] = std::string(19, ' ') + "  Please select either 1 or 2 ? 2";
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(s.console.screen().CursorRow(), 9);
  EXPECT_EQ(s.console.screen().CursorColumn(), 1);
}

TEST(ModeMenuTest, OnlyAnAnswerOfExactlyOneReviewsAll) {
  struct Case {
    const char* typed;
    Mode mode;
  };
  // The answer is the number at the start of the line, and what follows it is ignored: 1abc and
  // 1,x count as 1. A line without a number, empty or abc, goes to the menu, as does a number that
  // is merely close, such as 1.0001.
  for (Case c :
       {Case{"1", Mode::reviewAll}, Case{"   1", Mode::reviewAll}, Case{"+1", Mode::reviewAll},
        Case{"1.0", Mode::reviewAll}, Case{"01", Mode::reviewAll}, Case{"1,x", Mode::reviewAll},
        Case{"1abc", Mode::reviewAll}, Case{"1E0", Mode::reviewAll}, Case{"2", Mode::menu},
        Case{"0", Mode::menu}, Case{"1.5", Mode::menu}, Case{"-1", Mode::menu},
        Case{"abc", Mode::menu}, Case{"", Mode::menu}, Case{"1.0001", Mode::menu},
        Case{"11", Mode::menu}}) {
    Session s(std::string(c.typed) + "\r");
    EXPECT_EQ(ModeMenu(s.console), c.mode) << c.typed;
  }
}

TEST(ModeMenuTest, ANumberTooLargeForARealIsOverflowAt3000) {
  // Single precision ends near 3.4E38. 1D300 would fit a double, so it shows that the limit is
  // that of Real.
  for (const char* typed : {"1E39", "-1E39", "1D300"}) {
    Session s(std::string(typed) + "\r");
    try {
      ModeMenu(s.console);
      ADD_FAILURE() << typed << " was taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure, (Failure{FailureCode::overflow, 3000})) << typed;
    }
  }
}

}  // namespace
}  // namespace vantorel
