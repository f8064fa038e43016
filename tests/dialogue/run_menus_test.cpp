// Whole runs through the two menus: which mode an answer selects, which category a rounded
// answer runs, and the overflow reports and where they stand.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/version.h"
#include "editors/save_config.h"
#include "tests/config/config_test_support.h"
#include "tests/support/session.h"

namespace vantorel {
namespace {

using testing::Enters;
using testing::Session;
using Rows = std::vector<std::string>;

// Types keys into the dialogue, runs it to its end, then compares the exit status, screen rows and
// stored files with what the answer should cause. MenuSession stores the example file first, so a
// run loads it and reaches the mode menu; answers after "2\r" go to the category menu. When the
// typed keys run out, the run ends as an operator break, which leaves the screen at the waiting
// prompt for the test to inspect. Runs that save blank the screen, so their earlier rows are
// looked up among the screens shown.
const std::string banner =
    std::string(14, ' ') + "  Vantorel Configuration Utility  Ver. " + std::string(versionText);
const std::string answerRow = std::string(19, ' ') + "  Please select either 1 or 2 ? ";
const std::string selectRow = " Select either 1, 2, 3 or 4 from above list ? ";

Rows CategoryMenuRows(const std::string& typed) {
  Rows rows(25);
  rows[0] = " The available categories are:";
  rows[2] = " [1] Global defaults including top end Freq, System name, etc.";
  rows[4] = " [2] Passive devices such as Inline Eq's, DC's, Taps, and splitters";
  rows[6] = " [3] Actives including bridger splitters and default amp levels";
  rows[8] = " [4] Quit and write any changes to disk";
  // Index 10 is screen row 11. Screen rows compare without trailing blanks, so the prompt loses
  // its last blank when nothing is typed after it.
  rows[10] = typed.empty() ? selectRow.substr(0, selectRow.size() - 1) : selectRow + typed;
  return rows;
}

// A session over the stored example configuration.
struct MenuSession : Session {
  explicit MenuSession(const std::string& typed) : Session(typed) {
    directory.Write(configFileName, testing::ExampleConfig());
  }
  // The list of names matters as much as the bytes: a backup or a history file would show that a
  // save had begun.
  bool FileUntouched() const {
    return directory.Read(configFileName) == testing::ExampleConfig() &&
           directory.Names() == std::vector<std::string>{"QKT.CNF"};
  }
  // Takes rows counted from 1, as the screen does; 0 or a row above 25 would index outside the
  // vector.
  std::string Row(int row) const { return console.screen().Rows()[row - 1]; }
};

TEST(RunMenusTest, ReviewAllWritesTheFirstEditorBelowTheModeMenu) {
  // The number at the start decides: a blank, a sign, a leading zero or ".0" still gives 1, and
  // text after it is ignored.
  for (const char* typed : {"1", " 1", "+1", "1.0", "01", "1,x", "1abc"}) {
    SCOPED_TRACE(typed);
    MenuSession s(std::string(typed) + "\r");
    EXPECT_EQ(s.Run(), ExitStatus::operatorBreak);  // the input ends at the first prompt
    EXPECT_EQ(s.Row(1), banner);
    EXPECT_EQ(s.Row(8), answerRow + typed);
    EXPECT_EQ(s.Row(9).substr(0, 45), "Current System File =                        ");
  }
}

TEST(RunMenusTest, AnyOtherAnswerShowsTheCategoryMenu) {
  for (const char* typed : {"2", "0", "1.5", "-1", "abc", ""}) {
    SCOPED_TRACE(typed);
    MenuSession s(std::string(typed) + "\r");
    EXPECT_EQ(s.Run(), ExitStatus::operatorBreak);
    EXPECT_EQ(s.console.screen().Rows(), CategoryMenuRows(""));
    EXPECT_TRUE(s.FileUntouched());
  }
}

TEST(RunMenusTest, ReviewAllGoesThroughEveryCategoryIntoTheSave) {
  // 80 Enters are enough to reach the save; with too few, the run would end as an operator break
  // instead.
  MenuSession s("1\r" + Enters(80));
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  // The record is compared unaltered, so it must already carry the stamp line that the save
  // writes.
  SystemConfig expected = testing::ExampleRecord();
  EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(expected));
  EXPECT_EQ(s.directory.Read(backupFileName), testing::ExampleConfig());
  EXPECT_TRUE(s.ShowedRow(1, banner));
  // The title, the dialogue, the mode menu and the save clear it; the categories never do.
  EXPECT_EQ(s.console.screen().ClearCount(), 4u);
  EXPECT_EQ(s.console.screen().Rows(), Rows(25));
}

TEST(RunMenusTest, ATooLargeModeAnswerIsReportedBelowTheAnswerLine) {
  // 1E39 is beyond the single-precision limit of about 3.4E38. The "4" behind it would save if the
  // run went on to the category menu, which the status and the untouched file rule out.
  MenuSession s("1E39\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::failureReported);
  EXPECT_EQ(s.Row(8), answerRow + "1E39");
  EXPECT_EQ(s.Row(9), " 6            in line# 3000");
  EXPECT_TRUE(s.FileUntouched());
}

TEST(RunMenusTest, TheRoundedAnswerSelectsTheCategory) {
  struct Case {
    const char* typed;
    std::string firstRow;  // row 1 after the category menu cleared the screen
  };
  // Halves go to the even neighbour: 1.5 and 2.5 both run category 2, while 0.6 rounds up to 1 and
  // 3.4 down to 3.
  for (const Case& c :
       {Case{"0.6", "Current System File ="}, Case{"1", "Current System File ="},
        Case{"1.5", "In-line Equalizer Hi-end attenuation"},
        Case{"2.5", "In-line Equalizer Hi-end attenuation"}, Case{"3", "Total Bridger Splitters"},
        Case{"3.4", "Total Bridger Splitters"}}) {
    SCOPED_TRACE(c.typed);
    MenuSession s(std::string("2\r") + c.typed + "\r");
    EXPECT_EQ(s.Run(), ExitStatus::operatorBreak);  // the input ends in the category
    EXPECT_EQ(s.Row(1).substr(0, c.firstRow.size()), c.firstRow);
    EXPECT_TRUE(s.FileUntouched());
  }
}

TEST(RunMenusTest, AnAnswerThatSelectsNothingShowsTheMenuAgain) {
  // 0.5 rounds to the even 0 and 4.6 to 5, both outside 1 to 4; text and an empty line select
  // nothing either.
  for (const char* typed : {"0.5", "5", "4.6", "-1", "abc", "", "0"}) {
    SCOPED_TRACE(typed);
    MenuSession s(std::string("2\r") + typed + "\r");
    EXPECT_EQ(s.Run(), ExitStatus::operatorBreak);
    EXPECT_EQ(s.console.screen().Rows(), CategoryMenuRows(""));
    // The final screen holds a fresh menu with an empty answer, so the typed one is looked for
    // among earlier screens.
    EXPECT_TRUE(s.ShowedRow(11, CategoryMenuRows(typed)[10]));
    EXPECT_TRUE(s.FileUntouched());
  }
}

TEST(RunMenusTest, HalfwayAboveThreeSavesAndEndsTheRun) {
  // 3.5 rounds up to 4 and 4.5 down to 4, again to the even number.
  for (const char* typed : {"3.5", "4", "4.5"}) {
    SCOPED_TRACE(typed);
    MenuSession s(std::string("2\r") + typed + "\r");
    EXPECT_EQ(s.Run(), ExitStatus::saved);
    EXPECT_EQ(s.directory.Read(backupFileName), testing::ExampleConfig());
    EXPECT_EQ(s.terminal.KeysLeft(), 0u);
  }
}

TEST(RunMenusTest, EachCategoryComesBackToTheMenuAndCanBeChosenAgain) {
  // Surplus Enters after a category are empty answers at the menu, which run nothing.
  MenuSession s("2\r1\rNEWNAME\r" + Enters(10) + "3\r" + Enters(40) + "2\r" + Enters(40) + "1\r\r" +
                Enters(10) + "4\r");
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  SystemConfig expected = testing::ExampleRecord();
  expected.systemFile = "NEWNAME";
  expected.stampLine = "Conf. on 03-07-1991 for NEWNAME";
  EXPECT_EQ(LoadConfig(s.disk), expected);
  EXPECT_EQ(s.directory.Read(backupFileName), testing::ExampleConfig());
}

TEST(RunMenusTest, ARoundedAnswerOutsideSixteenBitsIsReportedOnRowOne) {
  // 40000 reads well as a number but exceeds 32767. The menu is already cleared when rounding
  // fails, so the report stands alone on row 1; 1E39 fails earlier, while the menu is still up.
  MenuSession s("2\r40000\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::failureReported);
  Rows expected(25);
  expected[0] = " 6            in line# 3170";
  EXPECT_EQ(s.console.screen().Rows(), expected);
  EXPECT_TRUE(s.FileUntouched());
}

TEST(RunMenusTest, ATooLargeCategoryAnswerIsReportedBelowTheAnswerLine) {
  MenuSession s("2\r1E39\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::failureReported);
  Rows expected = CategoryMenuRows("1E39");
  expected[11] = " 6            in line# 3160";
  EXPECT_EQ(s.console.screen().Rows(), expected);
  EXPECT_TRUE(s.FileUntouched());
}

}  // namespace
}  // namespace vantorel
