// The file procedure of a save on the real file system, watched and disturbed through the
// fault-injecting one: the order of its steps, a link "QKT.CNF" followed, the old file's owner
// and mode kept, the backup that never shares a file that is written over, the write in place
// where no new name can be made, and the temporary files that ended runs left.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "storage/directory_lock.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

constexpr const char* oldFile = "\"OLD\"\r\n450\r\n\"Conf. on 01-02-1990 for OLD\"\r\n";

std::string Pid() {
  return std::to_string(::getpid());
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A process number that no process has any more: a child that has ended and been waited for.
int EndedProcess() {
  pid_t child = ::fork();
  if (child == 0) _exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest() { config = testing::ExampleRecord(); }

  std::string PathOf(const std::string& name) const { return directory.PathOf(name); }
  void WriteOld(const std::string& name = configFileName, unsigned bits = 0644) {
    directory.Write(name, oldFile);
    ::chmod(PathOf(name).c_str(), bits);
  }
  SaveFileResult Save() { return SaveConfigFile(files, config); }
  std::string NewText() const { return ConfigFileText(config); }
  // The log entries of these operations only.
  Names LogOf(std::initializer_list<FileOperation> operations) const {
    Names kept;
    for (const std::string& entry : files.log) {
      for (FileOperation operation : operations) {
        std::string name = testing::OperationName(operation);
        if (entry == name || entry.rfind(name + " ", 0) == 0) kept.push_back(entry);
      }
    }
    return kept;
  }

  TempDirectory directory;
  PosixFileSystem disk{directory.path()};
  FaultFileSystem files{disk};
  SystemConfig config;
};

// The new file is complete on the disk before it takes the name, and the name is durable
// before the save reports success.
TEST_F(SaveFileTest, ASuccessfulSaveWritesSyncsClosesRenamesAndSyncsTheDirectoryInThatOrder) {
  const std::string temporary = ".QKT.CNF." + Pid() + ".tmp";
  const auto steps = {FileOperation::createAnonymous, FileOperation::createExclusive,
                      FileOperation::write,           FileOperation::sync,
                      FileOperation::linkAs,          FileOperation::close,
                      FileOperation::rename,          FileOperation::syncDirectory};
  {
    SCOPED_TRACE("a file without a name until it is complete");
    WriteOld();
    directory.Write(backupFileName, "first");
    Save();
    EXPECT_EQ(LogOf(steps), (Names{"create-anonymous .", "write ./", "sync ./",
                                   "link-as " + temporary, "close " + temporary,
                                   "rename " + temporary + " QKT.CNF", "sync-directory ."}));
    EXPECT_EQ(directory.Read(configFileName), NewText());
  }
  {
    SCOPED_TRACE("a file system without such files: a temporary name from the start");
    files.log.clear();
    files.FailAt(FileOperation::createAnonymous, 0, EOPNOTSUPP);
    Save();
    EXPECT_EQ(LogOf(steps), (Names{"create-anonymous .", "create " + temporary,
                                   "write " + temporary, "sync " + temporary, "close " + temporary,
                                   "rename " + temporary + " QKT.CNF", "sync-directory ."}));
    EXPECT_EQ(directory.Read(configFileName), NewText());
  }
  EXPECT_EQ(directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
}

TEST_F(SaveFileTest, TheFileGoesInOneWrite) {
  WriteOld();
  Save();
  EXPECT_EQ(files.writes, Names{NewText()});  // the backup is a second name: nothing copied
}

// A symbolic link "QKT.CNF" stays a link; its final target gets the new content, made beside
// it, and the backup is a file of its own with the old content.
TEST_F(SaveFileTest, ALinkStaysALinkToTheUpdatedTarget) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, link text
    std::string target;
  };
  TempDirectory elsewhere;
  const Case cases[] = {
      {"relative", {{"QKT.CNF", "real/QKT.CNF"}}, "real/QKT.CNF"},
      {"two links", {{"QKT.CNF", "real/first"}, {"real/first", "second.cnf"}}, "real/second.cnf"},
      {"absolute", {{"QKT.CNF", elsewhere.PathOf("abs.cnf")}}, elsewhere.PathOf("abs.cnf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem watched{posix};
    std::filesystem::create_directory(d.PathOf("real"));
    for (const auto& [name, text] : c.links) {
      ASSERT_EQ(::symlink(text.c_str(), d.PathOf(name).c_str()), 0);
    }
    const std::string target = c.target.front() == '/' ? c.target : d.PathOf(c.target);
    {
      std::FILE* out = std::fopen(target.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fputs(oldFile, out);
      std::fclose(out);
    }
    ::chmod(target.c_str(), 0640);
    SaveConfigFile(watched, config);

    for (const auto& [name, text] : c.links) {
      EXPECT_TRUE(S_ISLNK(StatOf(d.PathOf(name)).st_mode)) << name;
      EXPECT_EQ(std::filesystem::read_symlink(d.PathOf(name)).string(), text);
    }
    EXPECT_EQ(testing::ReadFileBytes(target), NewText());
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    struct stat backup = StatOf(d.PathOf(backupFileName));
    EXPECT_TRUE(S_ISREG(backup.st_mode));
    EXPECT_EQ(backup.st_nlink, 1u);
    EXPECT_EQ(d.Read(backupFileName), oldFile);
    for (const std::string& dir : {d.path(), d.PathOf("real"), elsewhere.path()}) {
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
      }
    }
    std::filesystem::remove(target);
  }
}

TEST_F(SaveFileTest, ALinkToNothingHasItsTargetCreated) {
  std::filesystem::create_directory(PathOf("real"));
  ASSERT_EQ(::symlink("real/QKT.CNF", PathOf(configFileName).c_str()), 0);
  Save();
  EXPECT_TRUE(S_ISLNK(StatOf(PathOf(configFileName)).st_mode));
  EXPECT_EQ(directory.Read("real/QKT.CNF"), NewText());
  EXPECT_FALSE(directory.Exists(backupFileName));
}

TEST_F(SaveFileTest, ALoopOfLinksIsReportedAtTheOpening) {
  ASSERT_EQ(::symlink("QKT.CNF", PathOf(configFileName).c_str()), 0);
  EXPECT_EQ(testing::FailureOf([&] { Save(); }), (Failure{FailureCode::fileError, 2120}));
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
}

// The new file takes the old one's owner and group where the system allows, its group alone
// where the user belongs to it, and otherwise stays the user's; the save goes on in each case.
TEST_F(SaveFileTest, KeepsTheOwnerGroupAndModeOfTheOldFile) {
  WriteOld(configFileName, 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(PathOf(configFileName).c_str(), 1234, 5678), 0);
  }
  struct stat before = StatOf(PathOf(configFileName));
  Save();
  struct stat after = StatOf(PathOf(configFileName));
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(
      LogOf({FileOperation::changeOwner}).front(),
      "change-owner ./ " + std::to_string(before.st_uid) + ":" + std::to_string(before.st_gid));
  if (!root) GTEST_SKIP() << "another owner needs root; the user's own file was kept as it was";
}

TEST_F(SaveFileTest, AnOwnerThatCannotBeKeptIsNoReasonNotToSave) {
  WriteOld(configFileName, 0604);
  directory.Write(backupFileName, "first");
  struct stat before = StatOf(PathOf(configFileName));
  files.FailAt(FileOperation::changeOwner, 0, EPERM);
  Save();
  EXPECT_EQ(LogOf({FileOperation::changeOwner}),
            (Names{"change-owner ./ " + std::to_string(before.st_uid) + ":" +
                       std::to_string(before.st_gid),
                   "change-owner ./ -:" + std::to_string(before.st_gid)}));
  EXPECT_EQ(directory.Read(configFileName), NewText());
  EXPECT_EQ(StatOf(PathOf(configFileName)).st_mode & 07777, 0604u);
}

TEST_F(SaveFileTest, ANewFileHasTheModeOfANewFile) {
  for (mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(PathOf(configFileName));
    mode_t old = ::umask(mask);
    Save();
    ::umask(old);
    EXPECT_EQ(StatOf(PathOf(configFileName)).st_mode & 07777, 0666u & ~mask);
  }
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
}

// Another name of the old file keeps the old content; the backup is a copy, not that file.
TEST_F(SaveFileTest, AnOldFileWithMoreNamesIsCopiedToTheBackup) {
  WriteOld();
  ASSERT_EQ(::link(PathOf(configFileName).c_str(), PathOf("other").c_str()), 0);
  Save();
  EXPECT_EQ(directory.Read(configFileName), NewText());
  EXPECT_EQ(directory.Read("other"), oldFile);
  EXPECT_EQ(directory.Read(backupFileName), oldFile);
  EXPECT_NE(StatOf(PathOf(backupFileName)).st_ino, StatOf(PathOf("other")).st_ino);
  EXPECT_TRUE(LogOf({FileOperation::link}).empty());
}

// A write-protected "QKT.CNF" and no backup yet: the old file becomes the backup, whole and
// unchanged, and the new content is a new file of the user's.
TEST_F(SaveFileTest, AWriteProtectedFileWithNoBackupYetBecomesTheBackup) {
  for (bool linksAllowed : {true, false}) {
    SCOPED_TRACE(linksAllowed ? "linked" : "copied");
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem watched{posix};
    d.Write(configFileName, oldFile);
    ::chmod(d.PathOf(configFileName).c_str(), 0444);
    const ino_t oldInode = StatOf(d.PathOf(configFileName)).st_ino;
    watched.FailAt(FileOperation::checkWritable, 0, EACCES);  // as for a user who is not root
    if (!linksAllowed) watched.FailAt(FileOperation::link, 0, EXDEV);
    mode_t old = ::umask(022);
    SaveConfigFile(watched, config);
    ::umask(old);
    EXPECT_EQ(d.Read(backupFileName), oldFile);
    EXPECT_EQ(StatOf(d.PathOf(backupFileName)).st_ino == oldInode, linksAllowed);
    EXPECT_EQ(d.Read(configFileName), NewText());
    EXPECT_EQ(StatOf(d.PathOf(configFileName)).st_mode & 07777, 0644u);
    EXPECT_EQ(d.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  }
}

TEST_F(SaveFileTest, AWriteProtectedFileWhoseBackupCannotBeMadeFails) {
  WriteOld();
  files.FailAt(FileOperation::checkWritable, 0, EACCES);
  files.FailAt(FileOperation::link, 0, EIO);
  EXPECT_EQ(testing::FailureOf([&] { Save(); }), (Failure{FailureCode::pathFileAccessError, 2120}));
  EXPECT_EQ(directory.Read(configFileName), oldFile);
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
}

// Where the directory refuses a new file or its rename but the file may be written, it is
// written over: whole, cut to its new length, synced; it keeps its identity, and a backup made
// for it is a copy.
TEST_F(SaveFileTest, WhereNoNewNameCanBeMadeTheFileIsWrittenInPlace) {
  struct Case {
    const char* what;
    FileOperation operation;
    int error;
    bool backupExists;
  };
  for (const Case& c : {Case{"creation refused", FileOperation::createAnonymous, EACCES, false},
                        Case{"creation not permitted", FileOperation::createAnonymous, EPERM, true},
                        Case{"rename refused", FileOperation::rename, EACCES, true},
                        Case{"rename not permitted", FileOperation::rename, EPERM, false}}) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem watched{posix};
    const std::string longOld = std::string(oldFile) + std::string(5000, 'x');
    d.Write(configFileName, longOld);
    if (c.backupExists) d.Write(backupFileName, "first");
    const ino_t inode = StatOf(d.PathOf(configFileName)).st_ino;
    watched.FailAt(c.operation, 1, c.error);
    SaveFileResult result = SaveConfigFile(watched, config);
    EXPECT_TRUE(result.writtenInPlace);
    EXPECT_EQ(d.Read(configFileName), NewText());
    EXPECT_EQ(StatOf(d.PathOf(configFileName)).st_ino, inode);
    EXPECT_EQ(d.Read(backupFileName), c.backupExists ? "first" : longOld);
    EXPECT_NE(StatOf(d.PathOf(backupFileName)).st_ino, inode);
    EXPECT_EQ(d.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
    // The new bytes synced before the cut, so that no power cut leaves the old ones cut short.
    Names tail(watched.log.end() - 5, watched.log.end());
    EXPECT_EQ(tail, (Names{"write QKT.CNF", "sync QKT.CNF",
                           "truncate QKT.CNF " + std::to_string(NewText().size()), "sync QKT.CNF",
                           "close QKT.CNF"}));
  }
}

// A step of the write in place that fails reports its location, and the old content, where
// it had begun to be overwritten, is put back: the file is as it was.
TEST_F(SaveFileTest, AFailureWhileWritingInPlaceCarriesItsLocationAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    FileOperation operation;
    int occurrence;  // 0: every call
    int error;
    std::size_t bytesThrough;
    Failure expected;
  };
  for (const Case& c : {
           Case{"open",
                FileOperation::openForWriting,
                1,
                EACCES,
                0,
                {FailureCode::pathFileAccessError, 2120}},
           Case{"write", FileOperation::write, 1, EIO, 0, {FailureCode::deviceIoError, 2130}},
           Case{"write, part of it through",
                FileOperation::write,
                1,
                EIO,
                30,
                {FailureCode::deviceIoError, 2150}},
           Case{"every write, part of each through",
                FileOperation::write,
                0,
                EIO,
                7,
                {FailureCode::deviceIoError, 2130}},
           Case{"truncate", FileOperation::truncate, 1, EIO, 0, {FailureCode::deviceIoError, 2590}},
           Case{"sync", FileOperation::sync, 1, EIO, 0, {FailureCode::deviceIoError, 2590}},
           Case{"sync after the cut",
                FileOperation::sync,
                2,
                EIO,
                0,
                {FailureCode::deviceIoError, 2590}},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem watched{posix};
    const std::string longOld = std::string(oldFile) + std::string(300, 'x');
    d.Write(configFileName, longOld);
    d.Write(backupFileName, "first");
    watched.FailAt(FileOperation::createAnonymous, 1, EACCES);
    watched.FailAt(c.operation, c.occurrence, c.error, c.bytesThrough);
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(watched, config); }), c.expected);
    EXPECT_EQ(d.Read(configFileName), longOld);
    EXPECT_EQ(d.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  }
}

// Only the directory's refusal of the new file or of its name leads to writing in place: a new
// file whose sync or close is refused fails the save, and the old file stays as it was.
TEST_F(SaveFileTest, ARefusedSyncOrCloseOfTheNewFileIsNoReasonToWriteInPlace) {
  for (FileOperation operation : {FileOperation::sync, FileOperation::close}) {
    SCOPED_TRACE(testing::OperationName(operation));
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem watched{posix};
    d.Write(configFileName, oldFile);
    d.Write(backupFileName, "first");
    watched.FailAt(operation, 0, EACCES);
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(watched, config); }),
              (Failure{FailureCode::pathFileAccessError, 2590}));
    EXPECT_EQ(d.Read(configFileName), oldFile);
    EXPECT_EQ(watched.Count(FileOperation::openForWriting), 0);
    EXPECT_EQ(d.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  }
}

// A file that may not be written is never written in place, whatever the directory says.
TEST_F(SaveFileTest, AWriteProtectedFileIsNeverWrittenInPlace) {
  WriteOld();
  directory.Write(backupFileName, "first");
  files.FailAt(FileOperation::checkWritable, 0, EACCES);
  files.FailAt(FileOperation::createAnonymous, 0, EACCES);
  EXPECT_EQ(testing::FailureOf([&] { Save(); }), (Failure{FailureCode::pathFileAccessError, 2120}));
  EXPECT_EQ(directory.Read(configFileName), oldFile);
  EXPECT_EQ(files.Count(FileOperation::openForWriting), 0);
}

// In a directory with the sticky bit a rename over another user's file is refused: the backup
// there is a copy from the start, so that the write in place cannot reach it.
TEST_F(SaveFileTest, InAStickyDirectoryTheBackupIsACopy) {
  WriteOld();
  ASSERT_EQ(::chmod(directory.path().c_str(), 01777), 0);
  const ino_t inode = StatOf(PathOf(configFileName)).st_ino;
  files.FailAt(FileOperation::rename, 1, EPERM);
  SaveFileResult result = Save();
  EXPECT_TRUE(result.writtenInPlace);
  EXPECT_TRUE(LogOf({FileOperation::link}).empty());
  EXPECT_EQ(directory.Read(configFileName), NewText());
  EXPECT_EQ(StatOf(PathOf(configFileName)).st_ino, inode);
  EXPECT_EQ(directory.Read(backupFileName), oldFile);
  EXPECT_EQ(directory.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
  ::chmod(directory.path().c_str(), 0700);
}

// A backup name that no regular file holds keeps this save from making a backup, and the
// result says so; a link to a regular file is an existing backup, left alone.
TEST_F(SaveFileTest, ABackupNameThatIsNoRegularFileIsReported) {
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&)> make;
    bool blocked;
  };
  for (const Case& c : {
           Case{"a directory",
                [](const TempDirectory& d) {
                  std::filesystem::create_directory(d.PathOf(backupFileName));
                },
                true},
           Case{"a link to nothing",
                [](const TempDirectory& d) {
                  ASSERT_EQ(::symlink("gone", d.PathOf(backupFileName).c_str()), 0);
                },
                true},
           Case{"a link to a file",
                [](const TempDirectory& d) {
                  d.Write("first", "first");
                  ASSERT_EQ(::symlink("first", d.PathOf(backupFileName).c_str()), 0);
                },
                false},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    d.Write(configFileName, oldFile);
    c.make(d);
    EXPECT_EQ(SaveConfigFile(posix, config).backupNameBlocked, c.blocked);
    EXPECT_EQ(d.Read(configFileName), NewText());
    if (!c.blocked) {
      EXPECT_EQ(d.Read("first"), "first");
    }
  }
}

// The stamp: the date with its leading zeros, and the system file name as the file holds it,
// which reads back whole.
TEST(StampLineTest, TheDateAndTheSystemFileCutAndMendedLikeEveryText) {
  EXPECT_EQ(StampLine({3, 7, 1991}, "MAINLINE"), "Conf. on 03-07-1991 for MAINLINE");
  EXPECT_EQ(StampLine({12, 31, 2026}, ""), "Conf. on 12-31-2026 for ");
  EXPECT_EQ(StampLine({1, 1, 900}, "A, B "), "Conf. on 01-01-0900 for A, B ");
  const std::string longName(300, 'N');
  const std::string stamp = StampLine({3, 7, 1991}, longName);
  EXPECT_EQ(stamp.size(), 254u);
  EXPECT_EQ(stamp, ("Conf. on 03-07-1991 for " + longName).substr(0, 254));
  EXPECT_EQ(StampLine({3, 7, 1991}, "A \"B\""), "Conf. on 03-07-1991 for A 'B'");
  for (std::size_t length : {230u, 231u, 254u, 255u, 400u}) {
    SystemConfig config = testing::ExampleRecord();
    config.systemFile = std::string(length, 'S');
    config.stampLine = StampLine({12, 31, 2026}, config.systemFile);
    EXPECT_EQ(LoadConfigFromBytes(ConfigFileText(config)).stampLine, config.stampLine) << length;
  }
}

// Under the lock, every regular file under a save's temporary names is one that a run which
// ended left, whatever process has its number now (this test's own, the first process's): it
// is removed; beside a link's target only where the lock holds that directory too.
TEST(RemoveStaleTemporariesTest, RemovesWhatEndedRunsLeftWhereTheLockHoldsTheDirectory) {
  for (const bool targetLocked : {true, false}) {
    SCOPED_TRACE(targetLocked ? "the target's directory locked" : "the target's directory not");
    TempDirectory d;
    TempDirectory target;
    PosixFileSystem posix{d.path()};
    FaultFileSystem files{posix};
    const std::string ended = std::to_string(EndedProcess());
    const std::string alive = Pid();
    ASSERT_EQ(::symlink(target.PathOf("site.cnf").c_str(), d.PathOf("QKT.CNF").c_str()), 0);
    target.Write("site.cnf", oldFile);
    const Names stale = {".QKT.CNF." + ended + ".tmp", ".QKT.CNF." + ended + ".2.tmp",
                         ".QKTCNF.BAK." + ended + ".tmp", ".QKT.CNF." + alive + ".tmp",
                         ".QKTCNF.BAK.1.4.tmp"};
    const Names kept = {"QKT.CNF." + ended + ".tmp", ".QKT.CNF." + ended + ".tmp.keep",
                        ".OTHER." + ended + ".tmp", ".QKT.CNF.x.tmp"};
    for (const std::string& name : stale) d.Write(name, "half");
    for (const std::string& name : kept) d.Write(name, "keep");
    std::filesystem::create_directory(d.PathOf(".QKTCNF.BAK." + ended + ".1.tmp"));
    ASSERT_EQ(::symlink("gone", d.PathOf(".QKT.CNF." + ended + ".3.tmp").c_str()), 0);
    target.Write(".site.cnf." + ended + ".tmp", "half");
    target.Write(".site.cnf." + alive + ".tmp", "half");
    target.Write(".site.cnf.1.tmp", "half");
    if (!targetLocked) {
      // The second directory, the target's, cannot be locked at all.
      files.FailAt(FileOperation::openDirectoryForLocking, 2, EACCES);
      files.FailAt(FileOperation::openFileForLocking, 2, EACCES);
    }
    DirectoryLock lock(files, configFileName);
    ASSERT_EQ(lock.Take(), std::nullopt);
    EXPECT_TRUE(lock.Holds("."));
    EXPECT_EQ(lock.Holds(target.path()), targetLocked);

    RemoveStaleTemporaries(files, lock, files.ListDirectory(".").names);
    Names left = kept;
    left.insert(left.end(),
                {"QKT.CNF", ".QKTCNF.BAK." + ended + ".1.tmp", ".QKT.CNF." + ended + ".3.tmp"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(d.Names(), left);
    Names targetLeft = {"site.cnf"};
    if (!targetLocked) {
      targetLeft = {".site.cnf." + ended + ".tmp", ".site.cnf." + alive + ".tmp", ".site.cnf.1.tmp",
                    "site.cnf"};
      std::sort(targetLeft.begin(), targetLeft.end());
    }
    EXPECT_EQ(target.Names(), targetLeft);
  }
}

// Without the lock of the directory (a file system without locks) nothing is removed: a run
// that saves there meanwhile may be at work.
TEST(RemoveStaleTemporariesTest, RemovesNothingWithoutTheLock) {
  TempDirectory d;
  PosixFileSystem posix{d.path()};
  FaultFileSystem files{posix};
  d.Write("QKT.CNF", oldFile);
  const std::string stale = ".QKT.CNF." + std::to_string(EndedProcess()) + ".tmp";
  d.Write(stale, "half");
  files.FailAt(FileOperation::openDirectoryForLocking, 0, ENOLCK);
  files.FailAt(FileOperation::openFileForLocking, 0, ENOLCK);
  DirectoryLock lock(files, configFileName);
  ASSERT_EQ(lock.Take(), std::nullopt);
  ASSERT_FALSE(lock.Held());
  RemoveStaleTemporaries(files, lock, files.ListDirectory(".").names);
  EXPECT_EQ(d.Names(), (Names{stale, "QKT.CNF"}));
}

// The ordinary way of a run throws nothing: taking the lock (its file there, missing, or made
// for those who may only search the directory), clearing stale temporary files, the load and two
// saves, the first keeping the backup (or creating the file), all through the real file system.
// Nor do the refusals that a file system gives as a matter of course: no files without a name, no
// inode flags, no second names, a temporary name taken.
TEST(RoutineWayTest, ARunsLockLoadAndSavesThrowNothing) {
  const struct Case {
    const char* name;
    unsigned directoryBits;
    bool lockFile;
    std::optional<FileOperation> refused;
    int error;
    bool temporaryNameTaken;
    bool created = false;  // no "QKT.CNF" before the first save
  } cases[] = {
      {"no lock file", 0700, false, std::nullopt, 0, false},
      {"a lock file", 0755, true, std::nullopt, 0, false},
      {"a directory that some may only search", 0711, false, std::nullopt, 0, false},
      {"no files without a name", 0700, false, FileOperation::createAnonymous, EOPNOTSUPP, false},
      {"no inode flags", 0700, false, FileOperation::inodeFlags, ENOTTY, false},
      {"no second names", 0700, false, FileOperation::link, EPERM, false},
      {"a temporary name taken", 0700, false, std::nullopt, 0, true},
      {"no file yet", 0700, false, std::nullopt, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    if (!c.created) directory.Write(configFileName, testing::ExampleConfig());
    if (c.lockFile) directory.Write(lockFileName, "");
    const std::string taken = "." + std::string(configFileName) + "." + Pid() + ".tmp";
    ASSERT_EQ(::chmod(directory.path().c_str(), c.directoryBits), 0);
    PosixFileSystem disk(directory.path());
    FaultFileSystem files(disk);
    if (c.refused) files.FailAt(*c.refused, 0, c.error);

    DirectoryLock lock(files, configFileName);
    EXPECT_EQ(lock.Take(), std::nullopt);
    EXPECT_TRUE(lock.Held());
    RemoveStaleTemporaries(files, lock, files.ListDirectory(".").names);
    // Taken after the clearing, as by a file that another process makes meanwhile.
    if (c.temporaryNameTaken) directory.Write(taken, "somebody's");
    std::optional<std::string> firstOld;  // what the backup keeps
    for (const Real frequency : {550.0f, 600.0f}) {
      LoadedConfig loaded{testing::ExampleRecord(), LoadedFile{}};  // as a run creating the file
      if (directory.Exists(configFileName)) {
        firstOld = firstOld.value_or(directory.Read(configFileName));
        loaded = LoadConfigFile(files);
      }
      loaded.config.topEndFrequency = frequency;
      EXPECT_EQ(SaveFileNotes(SaveConfigFile(files, loaded.config, loaded.file)), Names{});
    }

    EXPECT_EQ(files.thrown, Names{});
    EXPECT_EQ(LoadConfig(disk).topEndFrequency, 600);
    EXPECT_EQ(directory.Read(backupFileName), firstOld);
    EXPECT_EQ(directory.Exists(lockFileName), c.lockFile || c.directoryBits == 0711);
    if (c.temporaryNameTaken) {
      EXPECT_EQ(directory.Read(taken), "somebody's");
    }
  }
}

}  // namespace
}  // namespace vantorel
