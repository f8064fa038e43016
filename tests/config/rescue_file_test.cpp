// The rescue copy's file part: the first free name, the whole file in the file format, and
// nothing half written left behind.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/rescue_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

SystemConfig Changed() {
  return testing::RecordOf({
      "systemFile=NEWNAME",
      "topEndFrequency=550",
      "dcCount=1",
      "dcs.1.value=8",
      "dcs.1.hiLoss=1.5",
      "dcs.1.loLoss=.5",
      "stampLine=Conf. on 03-07-1991 for NEWNAME",
  });
}

TEST(RescueFileTest, NamesCountUpFromTheFirst) {
  const struct {
    int number;
    const char* name;
  } cases[] = {{0, "QKTCNF.SAV"}, {1, "QKTCNF1.SAV"}, {2, "QKTCNF2.SAV"}, {12, "QKTCNF12.SAV"}};
  for (const auto& c : cases) EXPECT_EQ(RescueFileName(c.number), c.name);
}

TEST(RescueFileTest, WritesTheWholeFileUnderTheFirstFreeName) {
  TempDirectory directory;
  PosixFileSystem files(directory.path());
  const SystemConfig config = Changed();
  EXPECT_EQ(WriteRescueFile(files, config, 0640).name, "QKTCNF.SAV");
  EXPECT_EQ(directory.Read("QKTCNF.SAV"), ConfigFileText(config));
  EXPECT_EQ(LoadConfigFromBytes(directory.Read("QKTCNF.SAV")), config);
  EXPECT_EQ(directory.PermissionBits("QKTCNF.SAV"), 0640u);

  // Every name taken, whatever stands under it, is left as it is.
  ::mkdir(directory.PathOf("QKTCNF2.SAV").c_str(), 0755);
  EXPECT_EQ(WriteRescueFile(files, SystemConfig{}, 0600).name, "QKTCNF1.SAV");
  EXPECT_EQ(WriteRescueFile(files, config, 0600).name, "QKTCNF3.SAV");
  EXPECT_EQ(directory.Read("QKTCNF.SAV"), ConfigFileText(config));
  EXPECT_EQ(directory.Read("QKTCNF1.SAV"), ConfigFileText(SystemConfig{}));
  EXPECT_EQ(directory.Read("QKTCNF3.SAV"), ConfigFileText(config));
  EXPECT_EQ(directory.Names(), (Names{"QKTCNF.SAV", "QKTCNF1.SAV", "QKTCNF2.SAV", "QKTCNF3.SAV"}));
}

// A step that fails throws its error, and a file begun is removed again.
TEST(RescueFileTest, AFailingStepLeavesNoFileBehind) {
  const struct {
    FileOperation operation;
    int error;
  } cases[] = {
      {FileOperation::createAnonymous, EACCES},
      {FileOperation::write, ENOSPC},
      {FileOperation::sync, EIO},
      {FileOperation::linkAs, EACCES},
      {FileOperation::close, EIO},
      {FileOperation::renameNoReplace, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::OperationName(c.operation));
    TempDirectory directory;
    PosixFileSystem disk(directory.path());
    FaultFileSystem files(disk);
    files.FailAt(c.operation, 1, c.error, 10);
    const RescueWritten written = WriteRescueFile(files, Changed(), 0644);
    EXPECT_EQ(written.error, c.error);
    EXPECT_EQ(written.name, "");
    EXPECT_EQ(directory.Names(), Names{});
  }
}

// A directory full of rescue copies ends the search rather than going on for ever.
TEST(RescueFileTest, TheNamesEndAtTheLastAttempt) {
  TempDirectory directory;
  PosixFileSystem disk(directory.path());
  FaultFileSystem files(disk);
  files.FailAt(FileOperation::renameNoReplace, 0, EEXIST);
  const RescueWritten written = WriteRescueFile(files, Changed(), 0644);
  EXPECT_EQ(written.error, EEXIST);
  EXPECT_EQ(written.name, "");
  EXPECT_EQ(files.Count(FileOperation::renameNoReplace), rescueNameAttempts);
  EXPECT_EQ(files.Count(FileOperation::write), 1);  // written once, offered to every name
  EXPECT_EQ(directory.Names(), Names{});
}

}  // namespace
}  // namespace vantorel
