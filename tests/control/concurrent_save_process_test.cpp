// The scripted save and the dialogue's among other processes, as the built program meets them:
// a change that another program makes while the new file is synced, a first save that fails
// after making its backup name and the write in place that follows it, and runs that wait for
// one another's lock.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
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

using testing::othersEdit;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every fsync of the program takes a second and a half longer, as on a busy disk.
// (LeakSanitizer cannot work in a traced process.)
const Launch slowSync{
    {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync,fdatasync:delay_enter=1500000"},
    {"ASAN_OPTIONS=detect_leaks=0"},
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
    EXPECT_TRUE(
        Contains(outcome.err, "'QKT.CNF' was changed by someone else since it was loaded") ||
        Contains(outcome.err,
                 "the save did not complete: QKT.CNF was changed by someone "
                 "else since it was loaded"))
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

// Fifty runs in one directory at once, each setting a key of its own and waiting for the lock:
// every one lands, none is lost, and the file checks clean. Without --wait the runs that find the
// lock held say so with a status of their own.
TEST(ConcurrentSaveTest, RunsThatWaitForTheLockAllLand) {
  constexpr int runs = 50;
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // Keys enough for every run: the taps' and couplers', both lists raised to their capacity
  // first.
  ASSERT_EQ(RunConfigProgram(directory.path(), {"--set", "tapCount=12", "dcCount=10"}).status, 0);
  std::vector<std::string> keys;
  for (int i = 1; i <= 12; ++i) keys.push_back("taps." + std::to_string(i) + ".value");
  for (int i = 1; i <= 10; ++i) keys.push_back("dcs." + std::to_string(i) + ".value");
  for (int i = 1; i <= 10; ++i) keys.push_back("dcs." + std::to_string(i) + ".hiLoss");
  for (int i = 1; i <= 10; ++i) keys.push_back("dcs." + std::to_string(i) + ".loLoss");
  for (int i = 1; i <= 8; ++i) keys.push_back("taps." + std::to_string(i) + ".hiLoss2Port");
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(runs));
  std::vector<std::unique_ptr<RunningProgram>> started;
  for (int i = 0; i < runs; ++i) {
    started.push_back(std::make_unique<RunningProgram>(
        directory.path(),
        std::vector<std::string>{"--wait=120", "--set", keys[i] + "=" + std::to_string(i + 1)}));
  }
  for (int i = 0; i < runs; ++i) {
    const Outcome outcome = started[i]->Finish("");
    EXPECT_EQ(outcome.status, 0) << keys[i] << ": " << outcome.err;
  }
  for (int i = 0; i < runs; ++i) {
    const Outcome got = RunConfigProgram(directory.path(), {"--get", keys[i]});
    EXPECT_EQ(got.out, std::to_string(i + 1) + "\n") << keys[i];
  }
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--check"}).status, 0);
  EXPECT_EQ(directory.Names(), (Names{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
}

}  // namespace
}  // namespace vantorel
