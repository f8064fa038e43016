// Whole runs that end in the save: the confirmation where the cursor stands, the cleared
// screen, the backup rule, and failures of the save reported without touching "QKT.CNF".

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/session.h"

namespace vantorel {
namespace {

using testing::Enters;
using testing::FileOperation;
using testing::Session;
using Names = std::vector<std::string>;

const std::string confirmation = "  Configuration file saved to Disk. Old file named to *.bak";

SystemConfig SavedExample(const std::string& systemFile = "MAINLINE") {
  return testing::RecordOf(
      testing::ExampleRecord(),
      {"systemFile=" + systemFile, "stampLine=Conf. on 03-07-1991 for " + systemFile});
}

struct SaveSession : Session {
  explicit SaveSession(const std::string& typed) : Session(typed) {
    directory.Write(configFileName, testing::ExampleConfig());
  }
  // The screen just before the save cleared it.
  const Screen& BeforeClear() const { return terminal.beforeOutput.back(); }
};

TEST(SaveSessionTest, MenuModeConfirmsOnTheTopLineAndEndsOnABlankScreen) {
  SaveSession s("2\r4\r");
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  EXPECT_EQ(s.BeforeClear().Rows()[0], confirmation);
  EXPECT_EQ(s.BeforeClear().CursorRow(), 2);
  EXPECT_EQ(s.console.screen().Rows(), std::vector<std::string>(25));
  EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(SavedExample()));
  EXPECT_EQ(s.directory.Read(backupFileName), testing::ExampleConfig());
  EXPECT_EQ(s.directory.Names(), (Names{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
}

TEST(SaveSessionTest, ReviewAllConfirmsBelowTheLastEditorLine) {
  SaveSession s("1\rNEW NAME, more\r" + Enters(80));
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  const Screen& before = s.BeforeClear();
  EXPECT_GT(before.CursorRow(), 2);
  EXPECT_EQ(before.Rows()[before.CursorRow() - 2], confirmation);
  EXPECT_EQ(before.Rows()[before.CursorRow() - 3], "");  // the editors' last blank line
  EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(SavedExample("NEW NAME")));
}

TEST(SaveSessionTest, AnExistingBackupIsLeftAsItWas) {
  SaveSession s("2\r1\rSECOND\r" + Enters(10) + "4\r");
  s.directory.Write(backupFileName, "the configuration before the first save");
  EXPECT_EQ(s.Run(), ExitStatus::saved);
  EXPECT_EQ(s.directory.Read(backupFileName), "the configuration before the first save");
  EXPECT_EQ(s.directory.Read(configFileName), ConfigFileText(SavedExample("SECOND")));
}

TEST(SaveSessionTest, AFailedSaveIsReportedAndTheOldFileStays) {
  struct Case {
    const char* what;
    FileOperation operation;
    int occurrence;
    int error;
    std::string report;
    std::size_t bytesBefore = 2;
  };
  for (const Case& c : {
           Case{"create refused", FileOperation::createAnonymous, 1, EROFS,
                " 70           in line# 2120"},
           // The file goes in one write; the line that holds its first unwritten byte is the one
           // reported (the first two lines take 17 bytes).
           Case{"disk full at line 3", FileOperation::write, 1, ENOSPC,
                " 61           in line# 2150", 20},
           Case{"sync", FileOperation::sync, 1, EIO, " 57           in line# 2590"},
           // The directory vanished: a 53 here is reported, never answered with "create?".
           Case{"rename", FileOperation::rename, 1, ENOENT, " 53           in line# 2590"},
       }) {
    SCOPED_TRACE(c.what);
    SaveSession s("2\r4\ry\r");
    s.files.FailAt(c.operation, c.occurrence, c.error, c.bytesBefore);
    if (c.operation == FileOperation::write) {  // and the rest, tried a line at a time
      s.files.FailAt(FileOperation::write, c.occurrence + 1, c.error);
    }
    EXPECT_EQ(s.Run(), ExitStatus::failureReported);
    std::vector<std::string> expected(25);
    expected[0] = c.report;
    EXPECT_EQ(s.console.screen().Rows(), expected);
    EXPECT_EQ(s.terminal.KeysLeft(), 2u);  // nothing asked after the report
    EXPECT_EQ(s.directory.Read(configFileName), testing::ExampleConfig());
    EXPECT_EQ(s.directory.Names(), Names{"QKT.CNF"});  // the backup it made went with it
  }
}

// A name read without quotes may hold a double quote. The file holds it as an apostrophe, and so
// does the stamp, which then reads back whole instead of ending at the quote.
TEST(SaveSessionTest, TheStampNamesTheSystemFileAsTheFileHoldsIt) {
  std::string file = testing::ExampleConfig();
  file.replace(0, file.find('\r'), "MAIN\"LINE");
  SaveSession s("2\r4\r");
  s.directory.Write(configFileName, file);
  ASSERT_EQ(s.Run(), ExitStatus::saved);
  const std::string saved = s.directory.Read(configFileName);
  const SystemConfig loaded = LoadConfigFromBytes(saved);
  EXPECT_EQ(loaded.systemFile, "MAIN'LINE");
  EXPECT_EQ(loaded.stampLine, "Conf. on 03-07-1991 for MAIN'LINE");
  EXPECT_EQ(ConfigFileText(loaded), saved);
}

// What a run hands back for its end: the save's report, and the rows to keep on the terminal
// (the confirmation the save cleared away, or the last screen with its report).
TEST(SaveSessionTest, TheRunReturnsTheSavesReportAndTheRowsToKeep) {
  SaveSession saved("2\r4\r");
  std::filesystem::create_directory(saved.directory.PathOf(backupFileName));
  const RunEnd end = RunProgram(saved.dialogue);
  EXPECT_EQ(end.status, ExitStatus::saved);
  EXPECT_TRUE(end.saved.backupNameBlocked);
  EXPECT_EQ(end.rowsToKeep, (Names{confirmation}));

  SaveSession failed("2\r4\r");
  failed.files.FailAt(FileOperation::sync, 1, EIO);
  const RunEnd report = RunProgram(failed.dialogue);
  EXPECT_EQ(report.status, ExitStatus::failureReported);
  EXPECT_EQ(report.rowsToKeep, (Names{" 57           in line# 2590"}));
}

}  // namespace
}  // namespace vantorel
