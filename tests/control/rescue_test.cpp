// The rescue of changes a run ends without saving, in-process: what counts as a change, where
// the copy goes, and the line that tells of it.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/rescue.h"
#include "control/startup.h"
#include "tests/config/config_test_support.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

const std::string exampleConfigFile = testing::ExampleConfig();
using testing::FileOperation;
using testing::Session;
using testing::TempDirectory;
using Names = std::vector<std::string>;

TEST(RescueTest, AChangeIsWhatASaveWouldWriteDifferently) {
  TempDirectory directory;
  PosixFileSystem files(directory.path());
  const SystemConfig loaded = testing::ExampleRecord();
  SystemConfig restamped = loaded;
  restamped.stampLine = "Conf. on 12-24-2026 for MAINLINE";
  SystemConfig renamed = loaded;
  renamed.systemFile = "NEWNAME";
  SystemConfig coupler = loaded;
  coupler.dcs[1].loLoss = 0.75f;
  SystemConfig unusedEntry = loaded;  // above the count: not in the file, nothing to keep
  unusedEntry.dcs[2].value = 9;

  EXPECT_FALSE(HasUnsavedChanges(loaded, loaded, files));
  EXPECT_FALSE(HasUnsavedChanges(loaded, restamped, files));
  EXPECT_FALSE(HasUnsavedChanges(loaded, unusedEntry, files));
  EXPECT_TRUE(HasUnsavedChanges(loaded, renamed, files));
  EXPECT_TRUE(HasUnsavedChanges(loaded, coupler, files));
  EXPECT_TRUE(HasUnsavedChanges(SystemConfig{}, loaded, files));  // a new file, filled in

  // What "QKT.CNF" holds now is no change either: a save that completed just before the end.
  directory.Write(configFileName, ConfigFileText(renamed));
  EXPECT_FALSE(HasUnsavedChanges(loaded, renamed, files));
  EXPECT_TRUE(HasUnsavedChanges(loaded, coupler, files));
}

// $TMPDIR where it can name a place apart from the working directory, and always "/tmp" after it.
TEST(RescueTest, TheSpareDirectoriesAreAnAbsoluteTmpdirThenTmp) {
  EXPECT_EQ(SpareDirectories(nullptr), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories(""), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories("tmp"), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories("./spare/"), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories("/var/spool/x"), (Names{"/var/spool/x", "/tmp"}));
  EXPECT_EQ(SpareDirectories("/tmp"), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories("/tmp//"), Names{"/tmp"});
  EXPECT_EQ(SpareDirectories("/"), (Names{"/", "/tmp"}));
  EXPECT_EQ(SpareDirectories("/var/spool/x", "/elsewhere"), (Names{"/var/spool/x", "/elsewhere"}));
}

// A number too large typed after a change: the report ends the run, and the change is kept.
class RescueRunTest : public ::testing::Test {
 protected:
  ExitStatus Run(std::string_view typed) {
    session.emplace(typed);
    session->directory.Write(configFileName, exampleConfigFile);
    const RunEnd end = RunProgram(session->dialogue);
    loaded = end.atStart;
    return end.status;
  }
  RescueCopy Rescue() {
    return WriteRescueCopy(session->dialogue, session->directory.path(), spareFiles, spare.path());
  }

  std::optional<Session> session;
  SystemConfig loaded;
  TempDirectory spare;
  PosixFileSystem spareFiles{spare.path()};
};

TEST_F(RescueRunTest, AnOverflowAfterAChangeIsRescuedStampedAsASaveWould) {
  ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
  EXPECT_EQ(loaded, testing::ExampleRecord());
  ASSERT_TRUE(HasUnsavedChanges(loaded, session->dialogue.config, session->files));
  const RescueCopy copy = Rescue();
  const std::string here = session->directory.path();
  EXPECT_EQ(copy.path, here + "/QKTCNF.SAV");
  SystemConfig expected = testing::ExampleRecord();
  expected.systemFile = "NEWNAME";
  expected.stampLine = "Conf. on 03-07-1991 for NEWNAME";
  EXPECT_EQ(session->directory.Read("QKTCNF.SAV"), ConfigFileText(expected));
  EXPECT_EQ(session->directory.Read(configFileName), exampleConfigFile);
  EXPECT_EQ(RescueMessage(copy, here),
            "vantorel-config: the changes of this run were not saved; they are in " + here +
                "/QKTCNF.SAV: vantorel-config -C '" + here + "' --restore '" + here +
                "/QKTCNF.SAV' puts them in place\n");
  EXPECT_EQ(spare.Names(), Names{});
}

TEST_F(RescueRunTest, AnOverflowWithNothingChangedLeavesNothingToRescue) {
  ASSERT_EQ(Run("2\r1\r\r1E39\r"), ExitStatus::failureReported);
  EXPECT_FALSE(HasUnsavedChanges(loaded, session->dialogue.config, session->files));
}

TEST_F(RescueRunTest, ADirectoryThatRefusesTheCopySendsItToTheSpareDirectory) {
  ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
  session->files.FailAt(FileOperation::createAnonymous, 0, EACCES);
  session->files.FailAt(FileOperation::createExclusive, 0, EACCES);
  const RescueCopy copy = Rescue();
  EXPECT_EQ(copy.path, spare.path() + "/QKTCNF.SAV");
  EXPECT_EQ(spare.Names(), Names{"QKTCNF.SAV"});
  EXPECT_EQ(LoadConfigFromBytes(spare.Read("QKTCNF.SAV")).systemFile, "NEWNAME");
  EXPECT_EQ(spare.PermissionBits("QKTCNF.SAV") & 077, 0u);  // for its owner alone
  EXPECT_EQ(RescueMessage(copy, session->directory.path()),
            "vantorel-config: the changes of this run were not saved; they are in " + spare.path() +
                "/QKTCNF.SAV: vantorel-config -C '" + session->directory.path() + "' --restore '" +
                spare.path() + "/QKTCNF.SAV' puts them in place\n");
}

TEST_F(RescueRunTest, WhenNoCopyCanBeWrittenTheLineSaysWhy) {
  ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
  session->files.FailAt(FileOperation::createAnonymous, 0, EACCES);
  session->files.FailAt(FileOperation::createExclusive, 0, EACCES);
  testing::FaultFileSystem refusingSpare(spareFiles);
  refusingSpare.FailAt(FileOperation::write, 0, ENOSPC);
  const RescueCopy copy =
      WriteRescueCopy(session->dialogue, session->directory.path(), refusingSpare, spare.path());
  EXPECT_EQ(copy.path, "");
  EXPECT_EQ(copy.error, ENOSPC);
  EXPECT_EQ(spare.Names(), Names{});
  EXPECT_EQ(RescueMessage(copy, session->directory.path()),
            "vantorel-config: the changes of this run were not saved, and no copy of them could "
            "be written: " +
                session->directory.path() + ": Permission denied; " + spare.path() +
                ": No space left on device\n");
}

// A $TMPDIR that cannot take the copy: unset, empty, relative, a regular file, a path to
// nothing. The copy goes to the fallback directory (here the test's own, as "/tmp" for a run),
// and a $TMPDIR that was tried is named with its reason where nothing takes the copy.
TEST_F(RescueRunTest, AnUnusableTmpdirFallsBackToTheSystemsDirectory) {
  TempDirectory elsewhere;
  elsewhere.Write("a-file", "");
  const std::string file = elsewhere.PathOf("a-file");
  const std::string nothing = elsewhere.PathOf("gone");
  struct Case {
    const char* name;
    const char* tmpdir;
    int tmpdirError;  // 0 where $TMPDIR is not tried at all
  };
  const Case cases[] = {
      {"unset", nullptr, 0},
      {"empty", "", 0},
      {"relative", "no-such-directory", 0},  // never tried: it would name a place here
      {"a regular file", file.c_str(), ENOTDIR},
      {"a path to nothing", nothing.c_str(), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory fallback;
    ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
    session->files.FailAt(FileOperation::createAnonymous, 0, EACCES);
    session->files.FailAt(FileOperation::createExclusive, 0, EACCES);
    const std::string here = session->directory.path();
    const RescueCopy copy = RescueChanges(session->dialogue, here, c.tmpdir, fallback.path());
    EXPECT_EQ(copy.path, fallback.path() + "/QKTCNF.SAV");
    ASSERT_EQ(fallback.Names(), Names{"QKTCNF.SAV"});
    EXPECT_EQ(LoadConfigFromBytes(fallback.Read("QKTCNF.SAV")).systemFile, "NEWNAME");
    EXPECT_EQ(fallback.PermissionBits("QKTCNF.SAV") & 077, 0u);
    EXPECT_EQ(RescueMessage(copy, here),
              "vantorel-config: the changes of this run were not saved; they are in " +
                  fallback.path() + "/QKTCNF.SAV: vantorel-config -C '" + here + "' --restore '" +
                  fallback.path() + "/QKTCNF.SAV' puts them in place\n");
    EXPECT_EQ(elsewhere.Names(), Names{"a-file"});

    // With the fallback refusing it too, the line names every directory that was tried.
    const std::string noFallback = fallback.PathOf("gone");
    const RescueCopy none = RescueChanges(session->dialogue, here, c.tmpdir, noFallback);
    EXPECT_EQ(none.path, "");
    std::string tried = here + ": Permission denied; ";
    if (c.tmpdirError != 0)
      tried += std::string(c.tmpdir) + ": " + std::strerror(c.tmpdirError) + "; ";
    EXPECT_EQ(RescueMessage(none, here),
              "vantorel-config: the changes of this run were not saved, and no copy of them "
              "could be written: " +
                  tried + noFallback + ": No such file or directory\n");
  }
}

// A $TMPDIR that takes the copy is the first place after the working directory.
TEST_F(RescueRunTest, AUsableTmpdirComesBeforeTheFallback) {
  TempDirectory tmpdir;
  TempDirectory fallback;
  ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
  session->files.FailAt(FileOperation::createAnonymous, 0, EACCES);
  session->files.FailAt(FileOperation::createExclusive, 0, EACCES);
  const RescueCopy copy = RescueChanges(session->dialogue, session->directory.path(),
                                        tmpdir.path().c_str(), fallback.path());
  EXPECT_EQ(copy.path, tmpdir.path() + "/QKTCNF.SAV");
  EXPECT_EQ(tmpdir.Names(), Names{"QKTCNF.SAV"});
  EXPECT_EQ(fallback.Names(), Names{});
}

// The copy has the permission bits of "QKT.CNF", read and write only, and its owner's.
TEST_F(RescueRunTest, TheCopyHasTheBitsOfTheConfigurationFile) {
  for (const auto& [config, copy] : {std::pair{0750u, 0640u}, {0444u, 0644u}, {0664u, 0664u}}) {
    SCOPED_TRACE(config);
    ASSERT_EQ(Run("2\r1\rNEWNAME\r1E39\r"), ExitStatus::failureReported);
    ::chmod(session->directory.PathOf(configFileName).c_str(), config);
    Rescue();
    EXPECT_EQ(session->directory.PermissionBits("QKTCNF.SAV"), copy);
  }
}

}  // namespace
// The line's command is pasted into a shell: a directory name must stay one word, whatever it
// holds, and never run as a command of its own.
TEST(RescueTest, TheRestoreCommandQuotesEachPathForTheShell) {
  RescueCopy copy;
  copy.path = "/tmp/it's $(id); x/QKTCNF.SAV";
  EXPECT_EQ(RescueMessage(copy, "/net/north's; rm -r ~"),
            "vantorel-config: the changes of this run were not saved; they are in "
            "/tmp/it's $(id); x/QKTCNF.SAV: vantorel-config -C '/net/north'\\''s; rm -r ~' "
            "--restore '/tmp/it'\\''s $(id); x/QKTCNF.SAV' puts them in place\n");
  // Bytes a terminal must not be sent are shown escaped, and the command still names the paths.
  copy.path = "/tmp/jos\xC3\xA9\\x/QKTCNF.SAV";
  EXPECT_EQ(RescueMessage(copy, "/net/\"N\"\x1b"),
            "vantorel-config: the changes of this run were not saved; they are in "
            "/tmp/jos\\xC3\\xA9\\\\x/QKTCNF.SAV: vantorel-config -C '/net/\"N\"'$'\\x1B' "
            "--restore '/tmp/jos'$'\\xC3\\xA9''\\x/QKTCNF.SAV' puts them in place\n");
}

}  // namespace vantorel
