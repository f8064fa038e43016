// The built program's ways out with changes not saved: which of them leave a rescue copy and
// the line that tells of it, the signals as a user expects them (nohup, a reader gone), the
// lock of a directory that may not be read, and options whose output cannot be written.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/config/config_test_support.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

const std::string exampleConfigFile = testing::ExampleConfig();
using testing::Launch;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::RunningProgram;
using testing::TempDirectory;
using Names = std::vector<std::string>;

const std::string aChange = "2\n1\nNEWNAME\n";  // the system file name, at the first prompt
const std::string toTheSave = "\n\n\n\n\n4\n";  // the other global defaults kept, then save
const std::string afterTheChange = "Top end frequency";
const std::string lockReport = " 75           in line# 310";

std::string RescueLine(const std::string& copy, const std::string& directory) {
  return "vantorel-config: the changes of this run were not saved; they are in " + copy +
         ": vantorel-config -C '" + directory + "' --restore '" + copy + "' puts them in place\n";
}

std::string SystemFileIn(const TempDirectory& directory, const std::string& name) {
  return LoadConfigFromBytes(directory.Read(name)).systemFile;
}

// A directory holding the example, on which the program's own run comes to an end.
class RescueProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { directory.Write(configFileName, exampleConfigFile); }
  TempDirectory directory;
};

TEST_F(RescueProcessTest, EveryEndButTheSaveAndCtrlCKeepsTheChanges) {
  struct Case {
    const char* name;
    std::string typed;
    int status;
    bool rescued;
    std::string before;  // a line on standard error before the rescue line
  };
  const Case cases[] = {
      {"an overflow typed after a change", aChange + "1E39\n", 1, true, ""},
      {"an overflow typed with nothing changed", "2\n1\n\n1E39\n", 1, false, ""},
      {"the input ends after a change", aChange, 130, true,
       "vantorel-config: the input ended; nothing was saved\n"},
      {"the input ends with nothing changed", "2\n1\n", 130, false,
       "vantorel-config: the input ended; nothing was saved\n"},
      {"Ctrl+C after a change", aChange + "\x03", 130, false,
       "vantorel-config: the input held a break (code 3); nothing was saved\n"},
      {"a value typed as it stood", "2\n1\n\n450\n1E39\n", 1, false, ""},
      {"a change and its save", aChange + toTheSave, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory here;
    here.Write(configFileName, exampleConfigFile);
    const Outcome outcome = RunConfigProgram(here.path(), {}, c.typed);
    EXPECT_EQ(outcome.status, c.status) << outcome.out;
    EXPECT_EQ(here.Exists("QKTCNF.SAV"), c.rescued);
    const std::string line = c.rescued ? RescueLine(here.path() + "/QKTCNF.SAV", here.path()) : "";
    EXPECT_EQ(outcome.err, c.before + line);
    if (c.status != 0) {
      EXPECT_EQ(here.Read(configFileName), exampleConfigFile);
    }
  }
}

TEST_F(RescueProcessTest, TheCopyIsTheFileASaveWouldHaveWritten) {
  const Outcome outcome = RunConfigProgram(directory.path(), {}, aChange + "1E39\n");
  ASSERT_EQ(outcome.status, 1);
  const SystemConfig rescued = LoadConfigFromBytes(directory.Read("QKTCNF.SAV"));
  SystemConfig expected = testing::ExampleRecord();
  expected.systemFile = "NEWNAME";
  expected.stampLine = rescued.stampLine;
  EXPECT_EQ(rescued, expected);
  EXPECT_TRUE(rescued.stampLine.starts_with("Conf. on ")) << rescued.stampLine;
  EXPECT_TRUE(rescued.stampLine.ends_with(" for NEWNAME")) << rescued.stampLine;
  EXPECT_EQ(directory.Read("QKTCNF.SAV"), ConfigFileText(rescued));
}

TEST_F(RescueProcessTest, ATakenNameIsLeftAndTheNextNumberUsed) {
  directory.Write("QKTCNF.SAV", "an earlier rescue");
  const Outcome first = RunConfigProgram(directory.path(), {}, aChange + "1E39\n");
  EXPECT_EQ(first.err, RescueLine(directory.path() + "/QKTCNF1.SAV", directory.path()));
  const Outcome second = RunConfigProgram(directory.path(), {}, "2\n1\nOTHER\n1E39\n");
  EXPECT_EQ(second.err, RescueLine(directory.path() + "/QKTCNF2.SAV", directory.path()));
  EXPECT_EQ(directory.Read("QKTCNF.SAV"), "an earlier rescue");
  EXPECT_EQ(SystemFileIn(directory, "QKTCNF1.SAV"), "NEWNAME");
  EXPECT_EQ(SystemFileIn(directory, "QKTCNF2.SAV"), "OTHER");
}

// A signal that arrives while a changed run waits for a key: the run ends the normal way, the
// copy is written, and the signal then takes its own course.
TEST_F(RescueProcessTest, ATerminationSignalKeepsTheChangesAndThenEndsTheProcess) {
  for (const int signo : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
    for (const bool changed : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(signo)) + (changed ? ", changed" : ", unchanged"));
      TempDirectory here;
      here.Write(configFileName, exampleConfigFile);
      RunningProgram program(here.path(), {});
      program.Type(changed ? aChange : "2\n1\n\n");
      ASSERT_TRUE(program.WaitForOutput(afterTheChange));
      ::kill(program.Id(), signo);
      const Outcome outcome = program.Finish("");
      const bool rescued = changed && signo != SIGINT;  // Ctrl+C: the operator's own end
      if (signo == SIGINT) {
        EXPECT_EQ(outcome.status, 130);
      } else {
        EXPECT_EQ(outcome.signal, signo);
      }
      EXPECT_EQ(here.Exists("QKTCNF.SAV"), rescued);
      EXPECT_EQ(outcome.err, rescued ? RescueLine(here.path() + "/QKTCNF.SAV", here.path()) : "");
      if (rescued) {
        EXPECT_EQ(SystemFileIn(here, "QKTCNF.SAV"), "NEWNAME");
      }
      EXPECT_EQ(here.Read(configFileName), exampleConfigFile);
    }
  }
}

// Started under nohup, a hang-up is no reason to end: the run goes on to its save.
TEST_F(RescueProcessTest, AHangUpIgnoredAtTheStartStaysIgnored) {
  Launch nohup;
  nohup.ignoredSignals = {SIGHUP};
  RunningProgram program(directory.path(), {}, nohup);
  program.Type(aChange);
  ASSERT_TRUE(program.WaitForOutput(afterTheChange));
  ::kill(program.Id(), SIGHUP);
  const Outcome outcome = program.Finish(toTheSave);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(SystemFileIn(directory, configFileName), "NEWNAME");
  EXPECT_FALSE(directory.Exists("QKTCNF.SAV"));
}

// The transcript that cannot be written is lost; the run and its save are not.
TEST_F(RescueProcessTest, AnOutputThatFailsLeavesTheRunToItsSave) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "standard output /dev/full" : "standard output a pipe nobody reads");
    TempDirectory here;
    here.Write(configFileName, exampleConfigFile);
    Launch launch;
    if (full) {
      launch.outputFile = "/dev/full";
    } else {
      launch.outputClosed = true;
    }
    const Outcome outcome = RunConfigProgram(here.path(), {}, aChange + toTheSave, launch);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(SystemFileIn(here, configFileName), "NEWNAME");
    EXPECT_EQ(here.Read(backupFileName), exampleConfigFile);
  }
}

TEST_F(RescueProcessTest, AnOptionWhoseOutputCannotBeWrittenEndsWithOne) {
  Launch full;
  full.outputFile = "/dev/full";
  for (const char* option : {"--version", "--help", "--print", "--check"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = RunConfigProgram(directory.path(), {option}, "", full);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "vantorel-config: the output cannot be written: No space left on device\n");
  }
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--version"}).status, 0);
}

// The run's own fallback, "/tmp", where $TMPDIR names nothing and the working directory refuses
// the copy. The run has a mount table of its own: the working directory mounted read-only, so
// that it refuses even root, and a directory of the test's own mounted over /tmp.
TEST_F(RescueProcessTest, WithTmpdirUnusableTheCopyGoesToTmp) {
  TempDirectory tmp;
  Launch isolated;
  isolated.prefix = {
      "unshare",
      "--mount",
      "--propagation",
      "private",
      "sh",
      "-c",
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && cd \"$1\" && "
      "mount --bind \"$2\" /tmp && shift 2 && exec \"$@\"",
      "sh",
      directory.path(),
      tmp.path()};
  const Outcome probe = RunConfigProgram(directory.path(), {"--version"}, "", isolated);
  if (probe.status != 0) {
    GTEST_SKIP() << "skipped: the run cannot have mounts of its own here: " << probe.err;
  }
  isolated.environment = {"TMPDIR=" + tmp.PathOf("gone")};
  const Outcome outcome = RunConfigProgram(directory.path(), {}, aChange + "1E39\n", isolated);
  EXPECT_EQ(outcome.status, 1) << outcome.out;
  EXPECT_EQ(outcome.err, RescueLine("/tmp/QKTCNF.SAV", directory.path()));
  EXPECT_EQ(directory.Names(), Names{configFileName});
  ASSERT_EQ(tmp.Names(), Names{"QKTCNF.SAV"});
  EXPECT_EQ(SystemFileIn(tmp, "QKTCNF.SAV"), "NEWNAME");
}

// Runs as an unprivileged user: user 65534 where the test runs as root (for whom no permission
// bit refuses anything), the test's own user otherwise.
class UnprivilegedTest : public RescueProcessTest {
 protected:
  void SetUp() override {
    RescueProcessTest::SetUp();
    if (::geteuid() != 0) return;
    asNobody.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ::chmod(directory.path().c_str(), 0755);
    const Outcome probe = RunConfigProgram(directory.path(), {"--version"}, "", asNobody);
    if (probe.status != 0) {
      GTEST_SKIP() << "skipped: setpriv cannot run the program as user 65534 here: " << probe.err;
    }
  }
  Launch asNobody;
};

// Two unprivileged users, root and user 65534, where this machine allows it.
class OtherUserTest : public UnprivilegedTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to run the program as another user";
    UnprivilegedTest::SetUp();
  }
};

// A save that the directory refuses: the copy cannot go beside "QKT.CNF" either, so it goes to
// $TMPDIR, and the line says where it is and where it belongs.
TEST_F(UnprivilegedTest, ARefusedSaveInAReadOnlyDirectoryIsRescuedToTmpdir) {
  TempDirectory spare;
  ::chmod(spare.path().c_str(), 0777);
  ::chmod(directory.PathOf(configFileName).c_str(), 0644);
  ::chmod(directory.path().c_str(), 0555);
  asNobody.environment = {"TMPDIR=" + spare.path()};
  const Outcome outcome = RunConfigProgram(directory.path(), {}, aChange + toTheSave, asNobody);
  ::chmod(directory.path().c_str(), 0755);
  EXPECT_EQ(outcome.status, 1) << outcome.out;
  EXPECT_EQ(outcome.err, RescueLine(spare.path() + "/QKTCNF.SAV", directory.path()));
  EXPECT_EQ(directory.Read(configFileName), exampleConfigFile);
  EXPECT_EQ(directory.Names(), Names{configFileName});
  ASSERT_EQ(spare.Names(), Names{"QKTCNF.SAV"});
  EXPECT_EQ(SystemFileIn(spare, "QKTCNF.SAV"), "NEWNAME");
  EXPECT_EQ(spare.PermissionBits("QKTCNF.SAV"), 0600u);
}

// A drop box (mode 0733) that its users may not list: the lock is a lock file in it, and each
// kind of run keeps the other out.
TEST_F(OtherUserTest, ADirectoryThatCannotBeReadIsLockedThroughALockFile) {
  for (const bool nobodyFirst : {true, false}) {
    SCOPED_TRACE(nobodyFirst ? "user 65534 first" : "root first");
    TempDirectory box;
    box.Write(configFileName, exampleConfigFile);
    ::chmod(box.PathOf(configFileName).c_str(), 0666);
    ::chmod(box.path().c_str(), 0733);
    RunningProgram first(box.path(), {}, nobodyFirst ? asNobody : Launch{});
    ASSERT_TRUE(first.WaitForOutput("Please select either 1 or 2 ? "));
    for (const Launch& second : {asNobody, Launch{}}) {
      const Outcome outcome = RunConfigProgram(box.path(), {}, "2\n4\n", second);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_NE(outcome.out.find("\n" + lockReport + "\n"), std::string::npos) << outcome.out;
    }
    EXPECT_EQ(first.Finish("").status, 130);
    EXPECT_TRUE(box.Exists(".QKT.CNF.lock"));
    EXPECT_EQ(box.PermissionBits(".QKT.CNF.lock"), 0644u);
    // With the first run over, the lock is free again, for either user.
    EXPECT_EQ(RunConfigProgram(box.path(), {}, "2\n", asNobody).status, 130);
    EXPECT_EQ(RunConfigProgram(box.path(), {}, "2\n").status, 130);
    EXPECT_EQ(box.Read(configFileName), exampleConfigFile);
    ::chmod(box.path().c_str(), 0755);
  }
}

}  // namespace
}  // namespace vantorel
