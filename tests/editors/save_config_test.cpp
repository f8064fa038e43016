// The save's dialogue step, over the file procedure (tested on its own in tests/config): the stamp
// of the day in the record, the confirmation where the cursor stands and then the cleared screen;
// after a failure neither, and the failure handed on.

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "editors/save_config.h"
#include "tests/config/config_test_support.h"
#include "tests/support/dialogue_session.h"

namespace vantorel {
namespace {

using testing::FileOperation;
using Session = testing::DialogueSession;
using Names = std::vector<std::string>;

// Compared with a whole row of the screen, so the two leading blanks count. Screen::Rows() drops
// only trailing ones.
constexpr const char* confirmation = "  Configuration file saved to Disk. Old file named to *.bak";

TEST(SaveConfigTest, StampsTheRecordConfirmsAndClears) {
  Session session;
  session.directory.Write(configFileName, testing::ExampleConfig());
  session.dialogue.config = testing::ExampleRecord();
  session.dialogue.config.systemFile = "NEWNAME";
  const SaveFileResult result = SaveConfig(session.dialogue);

  EXPECT_EQ(session.dialogue.config.stampLine, "Conf. on 03-07-1991 for NEWNAME");
  EXPECT_EQ(LoadConfig(session.disk), session.dialogue.config);
  EXPECT_EQ(session.directory.Read(backupFileName), testing::ExampleConfig());
  EXPECT_EQ(SaveFileNotes(result), Names{});
  ASSERT_FALSE(session.terminal.beforeOutput.empty());
  const Screen& beforeClear = session.terminal.beforeOutput.back();
  EXPECT_EQ(beforeClear.Rows()[0], confirmation);
  EXPECT_EQ(beforeClear.CursorRow(), 2);
  EXPECT_EQ(session.console.screen(), Screen());
  EXPECT_GT(session.console.screen().ClearCount(), 0u);
}

TEST(SaveConfigTest, AFailedSaveHandsOnItsFailureAndNeitherConfirmsNorClears) {
  Session session;
  session.directory.Write(configFileName, testing::ExampleConfig());
  session.dialogue.config = testing::ExampleRecord();
  session.files.FailAt(FileOperation::sync, 1, EIO);
  try {
    SaveConfig(session.dialogue);
    ADD_FAILURE() << "the save did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, (Failure{FailureCode::deviceIoError, 2590}));
  }
  EXPECT_EQ(session.directory.Read(configFileName), testing::ExampleConfig());
  EXPECT_FALSE(session.ShowedRow(1, confirmation));
  EXPECT_EQ(session.console.screen().ClearCount(), 0u);
}

}  // namespace
}  // namespace vantorel
