// The built program where another has a hand in "QKT.CNF": a name that is no regular file (a
// device node, a named pipe, a socket, each also behind a link), a file that someone else
// changes or removes while the dialogue is open, and two runs that reach one file through links
// from two directories. Each ends as it must and says on standard error what happened.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/control/program_process.h"
#include "tests/support/node_file.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::Outcome;
using testing::RunConfigProgram;
using testing::RunningProgram;
using testing::TempDirectory;
using Lines = std::vector<std::string>;

const std::string example = testing::ExampleConfig();
using testing::othersEdit;
const std::string modeMenu = "Please select either 1 or 2 ? ";
const std::string changeAndSave = "2\n1\nNEWNAME\n\n\n\n\n\n4\n";
const std::string openReport = "\n 75           in line# 310\n";

std::string KindWords(testing::NodeKind kind) {
  switch (kind) {
    case testing::NodeKind::namedPipe:
      return "a named pipe";
    case testing::NodeKind::socket:
      return "a socket";
    case testing::NodeKind::device:
      return "a device";
  }
  return "";
}

// A run, --check and --print end with the report of a file that may not be opened, at the
// opening, without waiting on the node; nothing is renamed over it or written into it.
TEST(GuardProcessTest, ANameThatIsNoRegularFileIsNeitherLoadedNorSaved) {
  for (const testing::NodeCase& c : testing::NodeCases()) {
    SCOPED_TRACE(c.what);
    // What stands there stands for the system's reason.
    const std::string failure =
        "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access refused "
        "(" +
        KindWords(c.kind) + ", not a regular file)";
    TempDirectory directory;
    if (const std::string refused = testing::MakeNode(directory, configFileName, c);
        !refused.empty()) {
      std::printf("skipped %s: %s\n", c.what, refused.c_str());
      continue;
    }
    const std::string node = directory.PathOf(c.behindLink ? "node" : configFileName);
    struct stat before {};
    ASSERT_EQ(::lstat(node.c_str(), &before), 0);
    const Lines names = directory.Names();

    const Outcome run = RunConfigProgram(directory.path(), {}, "y2\n4\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(openReport), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Please select"), std::string::npos) << run.out;

    const Outcome check = RunConfigProgram(directory.path(), {"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out,
              "QKT.CNF: warning: is " + KindWords(c.kind) +
                  ", not a regular file: no run loads or saves it\n" + failure +
                  "\nQKT.CNF: does not load: a run would end with this failure report\n");
    const Outcome print = RunConfigProgram(directory.path(), {"--print"});
    EXPECT_EQ(print.status, 1);
    // --print gives the same report in the same words.
    EXPECT_EQ(print.err, "vantorel-config: " + failure + "\n");

    struct stat after {};
    ASSERT_EQ(::lstat(node.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(directory.Names(), names);
  }
}

// Another program replaces "QKT.CNF" while the dialogue is open: the save replaces nothing, the
// report has the code of a sharing conflict at the save's opening, the run's changes go to the
// rescue copy, and standard error says why. (That a change in place is found as surely is the
// save's own: tests/config/save_guard_test.)
TEST(GuardProcessTest, AFileChangedDuringTheDialogueIsNotOverwritten) {
  TempDirectory directory;
  directory.Write(configFileName, example);
  RunningProgram program(directory.path(), {});
  ASSERT_TRUE(program.WaitForOutput(modeMenu));
  directory.Write("edited", othersEdit);
  std::filesystem::rename(directory.PathOf("edited"), directory.PathOf(configFileName));
  const Outcome outcome = program.Finish(changeAndSave);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("\n 51           in line# 2120\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err,
            "vantorel-config: 'QKT.CNF' was changed by someone else since it was loaded; this "
            "run did not save over it\n"
            "vantorel-config: the changes of this run were not saved; they are in " +
                directory.path() + "/QKTCNF.SAV: vantorel-config -C '" + directory.path() +
                "' --restore '" + directory.path() + "/QKTCNF.SAV' puts them in place\n");
  EXPECT_EQ(directory.Read(configFileName), othersEdit);
  EXPECT_EQ(LoadConfigFromBytes(directory.Read("QKTCNF.SAV")).systemFile, "NEWNAME");
  EXPECT_EQ(directory.Names(), (Lines{"QKT.CNF", "QKTCNF.SAV"}));
}

// A file removed while the dialogue is open: the save writes the new one, with the confirmation
// as always, and says that there was no old file to keep.
TEST(GuardProcessTest, AFileRemovedDuringTheDialogueIsSavedAndTheLostBackupSaid) {
  TempDirectory directory;
  directory.Write(configFileName, example);
  RunningProgram program(directory.path(), {});
  ASSERT_TRUE(program.WaitForOutput(modeMenu));
  std::filesystem::remove(directory.PathOf(configFileName));
  const Outcome outcome = program.Finish("2\n4\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("Configuration file saved to Disk. Old file named to *.bak"),
            std::string::npos);
  EXPECT_EQ(outcome.err,
            "vantorel-config: no backup was kept: 'QKT.CNF' was removed by someone else since it "
            "was loaded\n");
  EXPECT_EQ(directory.Names(), (Lines{".QKT.CNF.history", "QKT.CNF"}));
}

// Two directories whose "QKT.CNF" are links to one file: the second run is kept out as from the
// file's own directory, and names the run that holds it.
TEST(GuardProcessTest, RunsThroughLinksInTwoDirectoriesKeepEachOtherOut) {
  TempDirectory base;
  for (const char* name : {"shared", "east", "west"}) {
    std::filesystem::create_directory(base.PathOf(name));
  }
  base.Write("shared/QKT.CNF", example);
  for (const char* name : {"east", "west"}) {
    std::filesystem::create_symlink("../shared/QKT.CNF", base.PathOf(name) + "/QKT.CNF");
  }
  RunningProgram first(base.PathOf("east"), {});
  ASSERT_TRUE(first.WaitForOutput(modeMenu));
  const Outcome second = RunConfigProgram(base.PathOf("west"), {}, changeAndSave);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.out.find(openReport), std::string::npos) << second.out;
  EXPECT_EQ(second.err, "vantorel-config: another run (process " + std::to_string(first.Id()) +
                            ") holds the directory '../shared', where QKT.CNF leads; nothing was "
                            "changed\n");
  const Outcome inShared = RunConfigProgram(base.PathOf("shared"), {}, changeAndSave);
  EXPECT_EQ(inShared.status, 1);
  EXPECT_EQ(inShared.err, "vantorel-config: another run (process " + std::to_string(first.Id()) +
                              ") holds this directory; nothing was changed\n");
  EXPECT_EQ(base.Read("shared/QKT.CNF"), example);

  EXPECT_EQ(first.Finish(changeAndSave).status, 0);
  EXPECT_EQ(LoadConfigFromBytes(base.Read("shared/QKT.CNF")).systemFile, "NEWNAME");
  // With the first run over, the second may go on.
  EXPECT_EQ(RunConfigProgram(base.PathOf("west"), {}, "2\n4\n").status, 0);
}

}  // namespace
}  // namespace vantorel
