// Whole runs from the title screen: the pause, loading, the missing-file question, and load
// failures reported below the title.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/startup.h"
#include "control/version.h"
#include "editors/save_config.h"
#include "tests/config/config_test_support.h"
#include "tests/support/session.h"

namespace vantorel {
namespace {

using testing::Enters;
using testing::Session;
using Rows = std::vector<std::string>;

// Starts the program at its title screen and follows it to the mode menu, a save or a failure
// report. The directory's content before the run picks the path: a readable file loads, a missing
// one brings the create question, and a damaged one ends the run with a report. Keys are queued
// beforehand, so those left over show how far the run got. Failure cases also check the list of
// names, since a stray backup or history file would betray a save.
const std::string title = std::string(19, ' ');

Rows TitleRows() {
  Rows rows(25);
  rows[3] = title + "Vantorel System Configuration Utility";
  rows[4] = title + "This Utility requires a QKT.CNF file";
  rows[5] = title + "If it is not available you have the option";
  rows[6] = title + "of Creating it or ending the utility.";
  return rows;
}

// Searches the screens shown during the run, because the save has blanked the final one by the
// time a test looks.
bool ShownModeMenu(const Session& s) {
  return std::any_of(s.terminal.shown.begin(), s.terminal.shown.end(), [](const Screen& screen) {
    return screen.Rows()[0] == std::string(14, ' ') + "  Vantorel Configuration Utility  Ver. " +
                                   std::string(versionText);
  });
}

TEST(RunStartupTest, TitleScreenStandsDuringThePauseAndTypedKeysWait) {
  Session s("2\r4\r");
  s.directory.Write(configFileName, testing::ExampleConfig());
  EXPECT_EQ(s.Run(), ExitStatus::saved);

  ASSERT_EQ(s.terminal.pauses, std::vector{titlePause});
  ASSERT_EQ(s.terminal.atPause.size(), 1u);
  const Screen& atPause = s.terminal.atPause[0];
  EXPECT_EQ(atPause.Rows(), TitleRows());
  // The cursor waits on row 9, two below the last title line; the create question and the load
  // reports start there.
  EXPECT_EQ(atPause.CursorRow(), 9);
  EXPECT_EQ(atPause.CursorColumn(), 1);
  // "2\r4\r" is four keys, and they still wait for the two menus.
  EXPECT_EQ(s.terminal.keysLeftAtPause, std::vector<std::size_t>{4});  // the pause reads none
  EXPECT_TRUE(ShownModeMenu(s));
}

TEST(RunStartupTest, MissingFileAndNoEndsWithTheReportAndCreatesNothing) {
  Session s("n");
  EXPECT_EQ(s.Run(), ExitStatus::failureReported);
  Rows expected = TitleRows();
  expected[8] = "The Configuration file does not reside on the";
  expected[9] = "currently logged drive/disk.";
  // The "n" is not echoed: the report follows the question on the same row, from column 47.
  expected[10] =
      "Would you like to create a configuration file "
      " 53" +
      std::string(7, ' ') + "in line# 310";
  EXPECT_EQ(s.console.screen().Rows(), expected);
  EXPECT_EQ(s.directory.Names(), std::vector<std::string>{});
}

TEST(RunStartupTest, MissingFileAndAKeyWithoutACharacterEndsTheRunToo) {
  Session s;
  s.terminal.Press(Key::Of(Key::Kind::other));
  // If the key counted as a yes, these keys would go through the category menu to a save and leave
  // files behind.
  s.terminal.Type("2\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::failureReported);
  // Skips the 46 characters of the question; substr throws if the row is shorter than that.
  EXPECT_EQ(s.console.screen().Rows()[10].substr(46), " 53       in line# 310");
  EXPECT_EQ(s.directory.Names(), std::vector<std::string>{});
}

TEST(RunStartupTest, MissingFileAndYesCreatesTheFileOnTheEmptyRecord) {
  // The question takes a single key without Enter, so "2\r" already answers the mode menu.
  Session s("y2\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  EXPECT_TRUE(ShownModeMenu(s));
  // The stamp ends in a blank because the system file name after it is empty.
  const SystemConfig created = testing::RecordOf({"stampLine=Conf. on 03-07-1991 for "});
  std::string text = s.directory.Read(configFileName);
  EXPECT_EQ(text, ConfigFileText(created));
  // Pins the line count of an empty record apart from ConfigFileText, which supplies the expected
  // text above.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  EXPECT_EQ(s.directory.Names(),
            (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF"}));  // and no backup
}

TEST(RunStartupTest, MissingFileAndYesInReviewAllShowsEveryValueAsZero) {
  Session s("Y1\r" + Enters(60));
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  // The whole row must match, so no name may follow the equals sign.
  EXPECT_TRUE(s.ShowedRow(9, "Current System File ="));
  EXPECT_TRUE(s.ShowedRow(12, "Top end frequency is currently               0.00"));
  EXPECT_EQ(LoadConfig(s.disk).stampLine, "Conf. on 03-07-1991 for ");
  EXPECT_EQ(s.directory.Names(), (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF"}));
}

TEST(RunStartupTest, ALoadFailureIsReportedBelowTheTitleAndTheFileIsLeft) {
  const std::string full = testing::ExampleConfig();
  struct Case {
    std::string bytes;
    std::string report;
  };
  // The line in the report tells how far loading got: 320 for an empty file, 330 once the first
  // value was read. The rfind starts four bytes before the end to pass over a quote right before
  // the final CR LF, so the cut falls at the quote before that one. The byte 0x1A ends the file
  // early: although data follows it, the report equals that of a file with one line.
  const Case cases[] = {
      {"", " 62           in line# 320"},
      {"\"MAINLINE\"\r\n", " 62           in line# 330"},
      {full.substr(0, full.rfind('"', full.size() - 4)), " 62           in line# 690"},
      {"\"A\"\r\n1E39\r\n", " 6            in line# 330"},
      {std::string(full).replace(full.find("450"), 3, "\x1a"), " 62           in line# 330"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // Were a damaged file treated as a missing one, "y" would create a new file and the rest would
    // save over the old bytes.
    Session s("y2\r4\r");
    s.directory.Write(configFileName, c.bytes);
    EXPECT_EQ(s.Run(), ExitStatus::failureReported);
    Rows expected = TitleRows();
    expected[8] = c.report;
    EXPECT_EQ(s.console.screen().Rows(), expected);
    EXPECT_EQ(s.directory.Read(configFileName), c.bytes);
    EXPECT_EQ(s.directory.Names(), std::vector<std::string>{"QKT.CNF"});
    EXPECT_EQ(s.terminal.KeysLeft(), 5u);  // no question was asked
  }
}

TEST(RunStartupTest, AnOperatorBreakEndsTheRunAndSavesNothing) {
  Session s("\x03");
  s.directory.Write(configFileName, testing::ExampleConfig());
  // Calls RunProgram directly because the reason is checked along with the status.
  const RunEnd end = RunProgram(s.dialogue);
  EXPECT_EQ(end.status, ExitStatus::operatorBreak);
  EXPECT_EQ(end.reason, EndReason::operatorBreak);
  EXPECT_EQ(s.directory.Names(), std::vector<std::string>{"QKT.CNF"});
  EXPECT_EQ(s.directory.Read(configFileName), testing::ExampleConfig());
}

}  // namespace
}  // namespace vantorel
