// Whole runs from the title screen to their end, the cases of tests/cases: the file each saves,
// compared byte for byte with the file it must write, or the failure report it ends in with the
// file left as it was; and what two of them show on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "tests/editors/editor_session.h"
#include "tests/support/session.h"
#include "tests/support/whole_run_case.h"

namespace vantorel::testing {
namespace {

// Runs `run` in `session`, whose terminal holds the case's keys, and checks how it ends.
void RunTheCase(Session& session, const WholeRunCase& run) {
  if (run.config) session.directory.Write(configFileName, *run.config);

  const ExitStatus status = session.Run();

  EXPECT_EQ(session.terminal.KeysLeft(), 0u) << "keys left over";
  if (run.expected) {
    ASSERT_EQ(status, ExitStatus::saved);
    EXPECT_EQ(session.directory.Read(configFileName), *run.expected);
    EXPECT_EQ(session.console.screen().Rows(), Screen().Rows());
  } else {
    ASSERT_EQ(status, ExitStatus::failureReported);
    if (run.config) {
      EXPECT_EQ(session.directory.Read(configFileName), *run.config);
    } else {
      EXPECT_FALSE(session.directory.Exists(configFileName));
    }
    if (run.report) {
      const std::vector<std::string> rows = session.console.screen().Rows();
      EXPECT_NE(std::find(rows.begin(), rows.end(), *run.report), rows.end())
          << ::testing::PrintToString(rows);
    }
  }
  if (run.expectedBackup) {
    EXPECT_EQ(session.directory.Read(backupFileName), *run.expectedBackup);
  } else {
    EXPECT_FALSE(session.directory.Exists(backupFileName));
  }
}

class WholeRunCaseTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WholeRunCaseTest, EndsAsItsFilesSay) {
  const WholeRunCase run = WholeRunCase::Load(GetParam());
  Session session(run.keys);
  RunTheCase(session, run);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeRunCaseTest, ::testing::ValuesIn(WholeRunCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& instance) {
                           return instance.param;
                         });

// No file: "y" creates it, review-all mode walks every category over the empty record, counts
// bring entries into use as they are typed, and the save writes the new file without a backup.
TEST(WholeRun, ReviewAllFromTheMissingFile) {
  const WholeRunCase run = WholeRunCase::Load("review_all_from_missing_file");
  Session session(run.keys);
  RunTheCase(session, run);
  // The first editor line stands right below the mode menu's answer line, on the same screen.
  EXPECT_TRUE(session.ShowedRow(8, Blanks(19) + "  Please select either 1 or 2 ? 1"));
  EXPECT_TRUE(session.ShowedRow(9, "Current System File ="));
}

// The example file in menu mode: a change in every category, a category number that runs
// nothing, then category 4. The old file becomes the backup.
TEST(WholeRun, MenuModeOverTheExampleFile) {
  const WholeRunCase run = WholeRunCase::Load("menu_mode_every_category");
  ASSERT_EQ(run.config, ExampleConfig());
  ASSERT_EQ(run.expectedBackup, ExampleConfig());
  Session session(run.keys);
  RunTheCase(session, run);
  // Each category starts at row 1 of the screen the category menu cleared.
  for (const char* first : {"Current System File =", "In-line Equalizer Hi-end attenuation",
                            "Total Bridger Splitters"}) {
    bool atRowOne = false;
    for (const Screen& screen : session.terminal.shown) {
      atRowOne = atRowOne || screen.Rows()[0].starts_with(first);
    }
    EXPECT_TRUE(atRowOne) << first;
  }
}

}  // namespace
}  // namespace vantorel::testing
