// The scripted save and the dialogue's among other processes, as the built program meets them:
// a change that another program makes while the new file is synced, a first save that fails
// after making its backup name and the write in place that follows it, and runs that wait for
// one another's lock.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Launch;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::RunningProgram;
using testing::TempDirectory;
using Names = std::vector<std::string>;

const std::string othersEdit = "\"SOMEONE ELSE\"\r\n450\r\n\"Conf. on 01-02-1990 for THEM\"\r\n";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every fsync of the program takes a second and a half longer, as on a busy disk.
const Launch slowSync{
    {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync,fdatasync:delay_enter=1500000"},
    {},
    {},
    {},
    false};

bool SlowSyncWorks() {
  TempDirectory probe;
  return RunConfigProgram(probe.path(), {"--version"}, "", slowSync).status == 0;
}

// Another program rewrites "QKT.CNF" while the save syncs its new file, long after the save
// compared the file with what it loaded: the save is refused at the last moment, in the scripted
// form and in the dialogue, which keeps its changes in a rescue copy.
TEST(ConcurrentSaveTest, AChangeWhileTheNewFileIsSyncedIsNotOverwritten) {
  if (!SlowSyncWorks()) GTEST_SKIP() << "skipped: strace cannot delay the program's fsync here";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    std::string failure;
    bool rescued;
  };
  const Case cases[] = {
      {"--set",
       {"--set", "topEndFrequency=550"},
       "",
       "vantorel-config: QKT.CNF: failure 51 in line# 2120: ",
       false},
      {"the dialogue", {}, "2\n1\nNEWNAME\n\n\n\n\n\n4\n", " 51           in line# 2120", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    RunningProgram program(directory.path(), c.arguments, slowSync);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    directory.Write(configFileName, othersEdit);
    const Outcome outcome = program.Finish(c.input);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_TRUE(Contains(outcome.out + outcome.err, c.failure)) << outcome.out << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "'QKT.CNF' was changed by someone else since it was loaded"))
        << outcome.err;
    EXPECT_EQ(directory.Read(configFileName), othersEdit);
    EXPECT_FALSE(directory.Exists(backupFileName));
    EXPECT_EQ(directory.Exists("QKTCNF.SAV"), c.rescued);
  }
}

// The first save of a directory fails after it has made its backup name (the file size limit
// lets no byte through): the name goes with it. The file's owner, who may not write the
// directory, then saves in place: no backup can be made, and none is said to be, where before
// the backup shared the file and took the new content with it.
TEST(ConcurrentSaveTest, AFailedFirstSaveLeavesNoBackupForAWriteInPlaceToOverwrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: another owner needs root";
  TempDirectory directory;
  ::chmod(directory.path().c_str(), 0755);
  directory.Write(configFileName, ExampleConfig());
  const Launch limited{{"sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\""}, {}, {}, {}, false};
  const Outcome failed =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=559"}, "", limited);
  ASSERT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
  EXPECT_EQ(directory.Read(configFileName), ExampleConfig());

  const Launch owner{
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}, {}, {}, false};
  ASSERT_EQ(::chown(directory.PathOf(configFileName).c_str(), 65534, 65534), 0);
  if (RunConfigProgram(directory.path(), {"--version"}, "", owner).status != 0) {
    GTEST_SKIP() << "skipped: setpriv cannot run the program as user 65534 here";
  }
  const Outcome written =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=560"}, "", owner);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(Contains(written.err, "no backup was kept: it could not be made")) << written.err;
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 560);
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
}

}  // namespace
}  // namespace vantorel
