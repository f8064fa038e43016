// Two runs in one directory: while one run edits, a second one neither overwrites its save nor
// is overwritten by it; it reports the directory as a file that may not be opened.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "control/startup.h"
#include "script/run_lock.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Session;
using testing::Snapshot;
using testing::TempDirectory;
using Rows = std::vector<std::string>;

const std::string lockReport = " 75           in line# 310";

// A lock on `directory` through the real file system, as a run there takes it.
struct FilesIn {
  PosixFileSystem files;
};
class PathLock : private FilesIn, public DirectoryLock {
 public:
  explicit PathLock(const std::string& directory)
      : FilesIn{PosixFileSystem(directory)}, DirectoryLock(FilesIn::files, configFileName) {}
};

Rows TitleRowsWith(std::string row9) {
  Rows rows(25);
  rows[3] = std::string(19, ' ') + "Vantorel System Configuration Utility";
  rows[4] = std::string(19, ' ') + "This Utility requires a QKT.CNF file";
  rows[5] = std::string(19, ' ') + "If it is not available you have the option";
  rows[6] = std::string(19, ' ') + "of Creating it or ending the utility.";
  rows[8] = std::move(row9);
  return rows;
}

// A run that waits for the lock takes it once its holder lets it go, and gives up as a run that
// does not wait once its patience has passed.
TEST(LockTest, AWaitingRunTakesTheLockOnceItIsFreeOrGivesUp) {
  using namespace std::chrono_literals;
  TempDirectory directory;
  auto holder = std::make_unique<PathLock>(directory.path());
  ASSERT_FALSE(holder->Take());
  std::thread release([&] {
    std::this_thread::sleep_for(150ms);
    holder.reset();
  });
  PathLock waiting(directory.path());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(waiting.TakeWaiting(30s));
  EXPECT_TRUE(waiting.Held());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  release.join();

  PathLock impatient(directory.path());
  const auto tried = std::chrono::steady_clock::now();
  const std::optional<LockHolder> refusal = impatient.TakeWaiting(40ms);
  EXPECT_TRUE(refusal);
  EXPECT_GE(std::chrono::steady_clock::now() - tried, 40ms);
  EXPECT_FALSE(impatient.Held());
  EXPECT_NE(refusal ? LockRefusalLine(*refusal) : "", "");
}

TEST(LockTest, OneLockPerDirectoryUntilItsHolderEnds) {
  TempDirectory directory;
  {
    PathLock first(directory.path());
    EXPECT_FALSE(first.Take());
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(first.Take());  // taking it again is no conflict with itself
    PathLock second(directory.path());
    EXPECT_EQ((Failure{FailureCode::pathFileAccessError, 310}),
              second.Take() ? LockRefusal() : Failure{});
    EXPECT_FALSE(second.Held());
  }
  PathLock later(directory.path());
  EXPECT_FALSE(later.Take());
  EXPECT_TRUE(later.Held());
  EXPECT_EQ(directory.Names(), Rows{});  // the lock leaves no file behind
}

// A refused Take names the run that holds the directory: here this very process. A link
// "QKT.CNF" into another directory locks that one too, so that a run there is kept out.
TEST(LockTest, ARefusedLockNamesItsHolderAndALinkedDirectoryIsLockedToo) {
  TempDirectory directory;
  TempDirectory shared;
  shared.Write(configFileName, ExampleConfig());
  ASSERT_EQ(
      ::symlink(shared.PathOf(configFileName).c_str(), directory.PathOf(configFileName).c_str()),
      0);
  PathLock first(directory.path());
  EXPECT_FALSE(first.Take());
  PathLock inShared(shared.path());
  const std::optional<LockHolder> refusal = inShared.Take();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(LockRefusalLine(*refusal), "vantorel-config: another run (process " +
                                           std::to_string(::getpid()) +
                                           ") holds this directory; nothing was changed\n");
  EXPECT_FALSE(inShared.Held());
}

TEST(LockTest, ADirectoryThatCannotBeOpenedIsUsedWithoutTheLock) {
  PathLock lock("/nonexistent/vantorel");
  EXPECT_FALSE(lock.Take());
  EXPECT_FALSE(lock.Held());
}

// A directory some users may search but not read gets a lock file, which every run takes
// besides the directory's own lock; one that is already there is taken too. A link under the
// lock file's name is not followed.
TEST(LockTest, ALockFileWhereSomeUserCannotReadTheDirectory) {
  struct Case {
    const char* name;
    unsigned mode;
    bool fileBefore;
    bool fileAfter;
  };
  for (const Case& c :
       {Case{"0700", 0700, false, false}, Case{"0755", 0755, false, false},
        Case{"0733", 0733, false, true}, Case{"0711", 0711, false, true},
        Case{"0300", 0300, false, true}, Case{"0755, a lock file", 0755, true, true}}) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    if (c.fileBefore) directory.Write(lockFileName, "");
    ::chmod(directory.path().c_str(), c.mode);
    {
      PathLock first(directory.path());
      EXPECT_FALSE(first.Take());
      EXPECT_TRUE(first.Held());
      PathLock second(directory.path());
      EXPECT_TRUE(second.Take());
      if (c.fileAfter) {
        // What a run that may not read the directory takes: the lock file alone.
        const int file = ::open(directory.PathOf(lockFileName).c_str(), O_RDONLY);
        ASSERT_GE(file, 0);
        EXPECT_NE(::flock(file, LOCK_EX | LOCK_NB), 0);
        ::close(file);
      }
    }
    ::chmod(directory.path().c_str(), 0700);
    EXPECT_EQ(directory.Exists(lockFileName), c.fileAfter);
    if (c.fileAfter && !c.fileBefore) {
      EXPECT_EQ(directory.PermissionBits(lockFileName), 0644u);
    }
  }
}

TEST(LockTest, ALinkUnderTheLockFileNameIsNotFollowed) {
  TempDirectory directory;
  ::symlink(directory.PathOf("elsewhere").c_str(), directory.PathOf(lockFileName).c_str());
  ::chmod(directory.path().c_str(), 0733);
  PathLock lock(directory.path());
  EXPECT_FALSE(lock.Take());
  EXPECT_TRUE(lock.Held());  // the directory's own lock
  ::chmod(directory.path().c_str(), 0700);
  EXPECT_FALSE(directory.Exists("elsewhere"));
}

// The dialogue in-process, with the lock on its directory already held by another holder:
// reported at row 9 below the title like any load failure, and nothing changes.
TEST(LockTest, ARunFindingTheLockTakenReportsItBelowTheTitle) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with QKT.CNF" : "without QKT.CNF");
    Session s("y2\r4\r");
    if (withFile) s.directory.Write(configFileName, ExampleConfig());
    const auto before = Snapshot(s.directory.path());
    PathLock otherRun(s.directory.path());
    ASSERT_FALSE(otherRun.Take());
    DirectoryLock lock(s.files, configFileName);
    EXPECT_EQ(RunProgram(s.dialogue, &lock).status, ExitStatus::failureReported);
    EXPECT_EQ(s.console.screen().Rows(), TitleRowsWith(lockReport));
    EXPECT_EQ(s.terminal.KeysLeft(), 5u);  // no question was asked
    EXPECT_EQ(Snapshot(s.directory.path()), before);
  }
}

// A dialogue told to wait for the lock stands at the title while another run holds it, and goes
// on once the holder lets it go; one whose patience runs out first reports it as before.
TEST(LockTest, ARunThatWaitsForTheLockGoesOnOnceItIsFree) {
  using namespace std::chrono_literals;
  {
    Session s("2\r4\r");
    s.directory.Write(configFileName, ExampleConfig());
    auto otherRun = std::make_unique<PathLock>(s.directory.path());
    ASSERT_FALSE(otherRun->Take());
    std::thread release([&] {
      std::this_thread::sleep_for(100ms);
      otherRun.reset();
    });
    DirectoryLock lock(s.files, configFileName);
    EXPECT_EQ(RunProgram(s.dialogue, &lock, 30s).status, ExitStatus::saved);
    release.join();
    EXPECT_EQ(s.directory.Names(), (Rows{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
  }
  {
    Session s("2\r4\r");
    s.directory.Write(configFileName, ExampleConfig());
    PathLock otherRun(s.directory.path());
    ASSERT_FALSE(otherRun.Take());
    DirectoryLock lock(s.files, configFileName);
    EXPECT_EQ(RunProgram(s.dialogue, &lock, 30ms).status, ExitStatus::failureReported);
    EXPECT_EQ(s.console.screen().Rows(), TitleRowsWith(lockReport));
  }
}

TEST(LockTest, ARunWithTheLockFreeHoldsItToItsEnd) {
  Session s("2\r4\r");
  s.directory.Write(configFileName, ExampleConfig());
  DirectoryLock lock(s.files, configFileName);
  EXPECT_EQ(RunProgram(s.dialogue, &lock).status, ExitStatus::saved);
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(s.directory.Names(), (Rows{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
}

// Two processes: the first waits at the mode menu holding the lock; the second ends with the
// report and changes nothing; --check and --print need no lock; then the first saves.
TEST(LockTest, ASecondProcessWhileTheFirstEditsChangesNothing) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  testing::RunningProgram first(directory.path(), {});
  ASSERT_TRUE(first.WaitForOutput("Please select either 1 or 2 ? "));
  const auto whileEditing = Snapshot(directory.path());

  const testing::Outcome second = testing::RunConfigProgram(directory.path(), {}, "y2\n4\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.out.find("\n" + lockReport + "\n"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("Please select"), std::string::npos);
  EXPECT_EQ(Snapshot(directory.path()), whileEditing);

  EXPECT_EQ(testing::RunConfigProgram(directory.path(), {"--check"}).status, 0);
  EXPECT_EQ(testing::RunConfigProgram(directory.path(), {"--print"}).status, 0);

  EXPECT_EQ(first.Finish("2\n1\nNEWNAME\n\n\n\n\n\n4\n").status, 0);
  PosixFileSystem disk(directory.path());
  EXPECT_EQ(LoadConfig(disk).systemFile, "NEWNAME");
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());

  // With the first run over, the lock is free again.
  EXPECT_EQ(testing::RunConfigProgram(directory.path(), {}, "2\n4\n").status, 0);
}

// A lock held by another process (here the test itself, as flock(1) would hold it).
TEST(LockTest, ALockHeldOutsideTheProgramKeepsItOut) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  PathLock held(directory.path());
  ASSERT_FALSE(held.Take());
  const auto before = Snapshot(directory.path());
  const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {}, "2\n4\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find(lockReport), std::string::npos) << outcome.out;
  EXPECT_EQ(Snapshot(directory.path()), before);
}

}  // namespace
}  // namespace vantorel
