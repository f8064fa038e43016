// The real file system's operations for keeping a file's identity: what a name is, where a link
// points, files without a name until complete, writes over an existing file, the directory's
// names and whether a process still runs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using testing::ThrownError;
using Names = std::vector<std::string>;

// Runs the PosixFileSystem operations against a real temporary directory, new for each test. Names
// passed to files are relative to that directory, while the directory helper and direct system
// calls set up the names and check results by another route than the interface under test. Most
// refusals come back as error numbers in the result; OpenForWriting and a failed Write throw
// instead, so those tests use ThrownError or a catch. The directory member must stay declared
// before files, which is built from its path and must be destroyed first.
class FileSystemOperationsTest : public ::testing::Test {
 protected:
  TempDirectory directory;
  PosixFileSystem files{directory.path()};
};

TEST_F(FileSystemOperationsTest, TellsTheKindOfANameWithoutFollowingALink) {
  directory.Write("file", "abc");
  ::chmod(directory.PathOf("file").c_str(), 0640);
  std::filesystem::create_directory(directory.PathOf("dir"));
  ASSERT_EQ(::symlink("file", directory.PathOf("link").c_str()), 0);
  // The hard link is there for the link count: "file" and "second" name one inode, so links is 2
  // below. The symbolic link adds nothing to that count.
  ASSERT_EQ(::link(directory.PathOf("file").c_str(), directory.PathOf("second").c_str()), 0);
  ASSERT_EQ(::mkfifo(directory.PathOf("fifo").c_str(), 0600), 0);

  std::optional<FileStatus> file = files.Status("file").status;
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->kind, FileKind::regular);
  EXPECT_EQ(file->permissionBits, 0640u);
  EXPECT_EQ(file->links, 2u);
  EXPECT_EQ(file->owner, ::geteuid());
  EXPECT_EQ(file->group, ::getegid());
  EXPECT_EQ(files.Status("dir").status->kind, FileKind::directory);
  EXPECT_EQ(files.Status("link").status->kind, FileKind::symbolicLink);
  EXPECT_EQ(files.Status("fifo").status->kind, FileKind::namedPipe);
  // Absence is not an error here: no status together with error 0 means that nothing has that
  // name. That covers both a name not in the directory and a path that runs through a regular
  // file, which the system reports as ENOTDIR rather than ENOENT.
  for (const char* missing : {"none", "file/below"}) {
    const NameStatus none = files.Status(missing);
    EXPECT_EQ(none.status, std::nullopt) << missing;
    EXPECT_EQ(none.error, 0) << missing;
  }
  EXPECT_EQ(files.ReadLink("link").text, "file");
  EXPECT_EQ(files.ReadLink("file").error, EINVAL);
}

// The system call readlink cuts a target that does not fit its buffer without reporting it, so a
// buffer that is too small would show up here as a shorter text. The target need not exist, as a
// symbolic link's text is not resolved when it is made.
TEST_F(FileSystemOperationsTest, ReadsALongLinkWhole) {
  const std::string text(1000, 'x');
  ASSERT_EQ(::symlink(text.c_str(), directory.PathOf("link").c_str()), 0);
  EXPECT_EQ(files.ReadLink("link").text, text);
}

TEST_F(FileSystemOperationsTest, AFileWithoutANameAppearsOnlyWhenNamed) {
  auto file = Required(files.CreateAnonymous(".", 0640));
  file->Write("content");
  file->Sync();
  // Even written and synced, the file has no entry in the directory until LinkAs succeeds.
  EXPECT_EQ(directory.Names(), Names{});
  directory.Write("taken", "other");
  // A refused LinkAs must leave the open file usable: the same object is given a free name next,
  // with its content intact.
  EXPECT_EQ(file->LinkAs("taken"), EEXIST);
  EXPECT_EQ(file->LinkAs("named"), 0);
  file->Close();
  EXPECT_EQ(directory.Read("named"), "content");
  EXPECT_EQ(directory.Read("taken"), "other");
  EXPECT_EQ(directory.PermissionBits("named"), 0640u);

  {
    // Destroyed at the end of the block without LinkAs, so its content goes with it and the names
    // below are unchanged.
    auto dropped = Required(files.CreateAnonymous(".", std::nullopt));
    dropped->Write("never named");
  }
  EXPECT_EQ(directory.Names(), (Names{"named", "taken"}));
}

TEST_F(FileSystemOperationsTest, WithoutBitsANewFileHasTheUmasksMode) {
  // The umask belongs to the whole process, so it is put back once both files exist. With no bits
  // given, the usual 0666 loses those of 027: 0666 & ~027 = 0640.
  mode_t old = ::umask(027);
  Required(files.CreateExclusive("named", std::nullopt))->Close();
  auto anonymous = Required(files.CreateAnonymous(".", std::nullopt));
  EXPECT_EQ(anonymous->LinkAs("anonymous"), 0);
  anonymous->Close();
  ::umask(old);
  EXPECT_EQ(directory.PermissionBits("named"), 0640u);
  EXPECT_EQ(directory.PermissionBits("anonymous"), 0640u);
}

TEST_F(FileSystemOperationsTest, WritesOverAnExistingFileAndCutsIt) {
  directory.Write("file", "a long old content");
  ::chmod(directory.PathOf("file").c_str(), 0604);
  auto file = files.OpenForWriting("file");
  file->Write("new");
  // The old content is 18 bytes long and only 3 are written over it. Setting the length to 3
  // ensures that no tail of the old text follows "new".
  file->Truncate(3);
  file->Sync();
  file->Close();
  EXPECT_EQ(directory.Read("file"), "new");
  // The mode 0604 is an unusual one, so finding it again shows that the existing file was written
  // to and not replaced by one with default bits.
  EXPECT_EQ(directory.PermissionBits("file"), 0604u);
  EXPECT_EQ(ThrownError([&] { files.OpenForWriting("none"); }), ENOENT);
  ASSERT_EQ(::symlink("file", directory.PathOf("link").c_str()), 0);
  EXPECT_EQ(ThrownError([&] { files.OpenForWriting("link"); }), ELOOP);  // links are followed first
}

// A file size limit (RLIMIT_FSIZE) lets three bytes through, then refuses the rest.
TEST_F(FileSystemOperationsTest, AFailedWriteTellsHowMuchWasWritten) {
  directory.Write("file", "");
  auto out = files.OpenForWriting("file");
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
  // limit, which the restore below relies on.
  small.rlim_cur = 3;
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with EFBIG, which can then be caught.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int error = 0;
  std::size_t written = 0;
  try {
    // The system accepts "byt" as a short write, and the attempt to write the remaining "ts"
    // fails. The exception therefore has to carry both the error and the count of 3 already in the
    // file.
    out->Write("bytes");
  } catch (const FileError& failed) {
    error = failed.error;
    written = failed.written;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Limit and signal handler are restored before any expectation runs, since the limit applies to
  // every file the process writes, including a log of the test output.
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(written, 3u);
  out->Close();
  EXPECT_EQ(directory.Read("file"), "byt");
}

TEST_F(FileSystemOperationsTest, ChangesTheOwnerAndGroupWhereAllowed) {
  auto file = Required(files.CreateExclusive("file", 0644));
  // An owner that is not given stays as it is. Setting the group to the process's own effective
  // group needs no privilege, so this call must succeed for any user.
  EXPECT_EQ(file->ChangeOwner(std::nullopt, ::getegid()), 0);
  // Only a privileged process may give a file away, so the outcome depends on who runs the test:
  // root sees the new ids through stat, anyone else gets EPERM.
  if (::geteuid() == 0) {
    EXPECT_EQ(file->ChangeOwner(1234, 5678), 0);
    file->Close();
    struct stat status {};
    ASSERT_EQ(::stat(directory.PathOf("file").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  } else {
    EXPECT_EQ(file->ChangeOwner(0, 0), EPERM);
  }
}

TEST_F(FileSystemOperationsTest, ListsTheDirectory) {
  directory.Write("a", "");
  directory.Write(".b", "");
  std::filesystem::create_directory(directory.PathOf("sub"));
  directory.Write("sub/c", "");
  DirectoryListing listing = files.ListDirectory(".");
  EXPECT_EQ(listing.error, 0);
  // The system returns directory entries in no fixed order, so they are sorted before comparing.
  // Hidden names are listed, "." and ".." are not, and "sub/c" does not appear because the listing
  // does not descend.
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ(listing.names, (Names{".b", "a", "sub"}));
  EXPECT_EQ(files.ListDirectory("sub").names, Names{"c"});
  const DirectoryListing none = files.ListDirectory("none");
  EXPECT_EQ(none.error, ENOENT);
  EXPECT_EQ(none.names, Names{});
}

TEST_F(FileSystemOperationsTest, SyncsANamedDirectory) {
  std::filesystem::create_directory(directory.PathOf("sub"));
  EXPECT_EQ(files.SyncDirectory("sub"), 0);
  EXPECT_EQ(files.SyncDirectory("none"), ENOENT);
}

// The refusals that come as a matter of course are values, never exceptions: a lock file not
// there or not a regular file, a directory that is none, a name taken, a file that is gone, a
// lock another holds.
TEST_F(FileSystemOperationsTest, RoutineRefusalsAreGivenAsValues) {
  directory.Write("file", "abc");
  std::filesystem::create_directory(directory.PathOf("dir"));
  ASSERT_EQ(::symlink("file", directory.PathOf("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(directory.PathOf("fifo").c_str(), 0600), 0);
  // A link that points to itself, so following it can never reach a file.
  ASSERT_EQ(::symlink("round", directory.PathOf("round").c_str()), 0);
  // Longer than the 255 bytes that Linux file systems commonly allow for one name. Unlike a
  // missing name, this makes Status report an error.
  const std::string tooLong(300, 'x');
  // Each lambda reduces its call to one error number, so that operations returning an opened file,
  // a status, a text or a plain int can share one table.
  const struct Case {
    const char* what;
    std::function<int()> error;
    int expected;
  } cases[] = {
      {"a missing lock file", [&] { return files.OpenFileForLocking("none", {}).error; }, ENOENT},
      {"a lock file behind a link", [&] { return files.OpenFileForLocking("link", {}).error; },
       ELOOP},
      {"a directory as a lock file", [&] { return files.OpenFileForLocking("dir", {}).error; },
       EISDIR},
      {"a named pipe as a lock file", [&] { return files.OpenFileForLocking("fifo", 0644).error; },
       EPERM},
      {"a missing directory to lock", [&] { return files.OpenDirectoryForLocking("none").error; },
       ENOENT},
      {"a file as a directory to lock", [&] { return files.OpenDirectoryForLocking("file").error; },
       ENOTDIR},
      {"a new file under a taken name", [&] { return files.CreateExclusive("file", 0644).error; },
       EEXIST},
      {"a file without a name in no directory",
       [&] { return files.CreateAnonymous("none", 0644).error; }, ENOENT},
      {"a second name that is taken", [&] { return files.Link("file", "dir"); }, EEXIST},
      {"a rename onto a taken name", [&] { return files.RenameNoReplace("file", "link"); }, EEXIST},
      {"a missing file removed", [&] { return files.Remove("none"); }, ENOENT},
      {"a missing file renamed", [&] { return files.Rename("none", "other"); }, ENOENT},
      {"the flags of a missing file", [&] { return files.InodeFlags("none").error; }, ENOENT},
      {"the flags of a named pipe", [&] { return files.InodeFlags("fifo").error; }, EPERM},
      {"the attributes of a missing file", [&] { return files.ExtendedAttributes("none").error; },
       ENOENT},
      {"a missing directory listed", [&] { return files.ListDirectory("none").error; }, ENOENT},
      {"a name too long looked at", [&] { return files.Status(tooLong).error; }, ENAMETOOLONG},
      {"a file read as a link", [&] { return files.ReadLink("file").error; }, EINVAL},
      {"links that go round", [&] { return FollowLinks(files, "round").error; }, ELOOP},
  };
  for (const Case& c : cases) {
    int error = 0;
    // The call runs inside the macro, so an exception is reported under the case's description and
    // the loop goes on. In that case error stays 0 and the next check fails too.
    EXPECT_NO_THROW(error = c.error()) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
  }
  // No refusal has a side effect: "none" was not created by the attempt to lock it, and no name
  // was removed, renamed or added.
  EXPECT_EQ(directory.Names(), (Names{"dir", "fifo", "file", "link", "round"}));

  // A lock file made where missing, then opened as it is; its lock taken once.
  Opened<LockableFile> first = files.OpenFileForLocking(".lock", 0644);
  Opened<LockableFile> second = files.OpenFileForLocking(".lock", 0644);
  ASSERT_TRUE(first.file && second.file);
  EXPECT_EQ(directory.PermissionBits(".lock"), 0644u);
  EXPECT_EQ(first.file->TryLock(), 0);
  // Both files were opened separately in this one process, and the second is still refused. The
  // lock therefore excludes another opening of the file, not just another process.
  EXPECT_EQ(second.file->TryLock(), EWOULDBLOCK);
  // The same inode shows that the second opening found the existing lock file and did not put a
  // new one in its place, which would let both locks be taken.
  EXPECT_EQ(second.file->Status()->inode, first.file->Status()->inode);
}

}  // namespace
}  // namespace vantorel
