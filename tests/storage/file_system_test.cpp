// The real file system under the interface: exclusive creation with exact permission bits,
// links that never replace, renames that do, and errors that carry the system's error number.

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "storage/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using testing::ThrownError;

// Checks what a caller relies on when reading, creating, linking and renaming files through
// PosixFileSystem in a real temporary directory. Tests prepare and inspect files with the
// directory helper and act on them through files, so a fault in one is not hidden by the other.
// The directory has to be declared first, because files is constructed from its path.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string ReadAll(const std::string& name) {
    // Required takes the file out of the result, so ReadAll is meant for names that exist. Read
    // returns 0 at the end, which stops the loop: 14 bytes arrive as 7, 7 and then 0.
    auto in = Required(files.OpenForReading(name));
    std::string bytes;
    char buffer[7];  // small, so that reading takes several calls
    while (std::size_t n = in->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
  }

  TempDirectory directory;
  PosixFileSystem files{directory.path()};
};

TEST_F(PosixFileSystemTest, ReadsAFileInTheDirectoryAndNotInTheCurrentOne) {
  // The length of 14 covers the whole literal, including the five bytes after 0x1A. Reading must
  // return those as well, since the file system layer gives that byte no meaning.
  directory.Write("QKT.CNF", std::string("\"A\"\r\n1\r\n\x1a tail", 14));
  EXPECT_EQ(ReadAll("QKT.CNF"), std::string("\"A\"\r\n1\r\n\x1a tail", 14));
  EXPECT_TRUE(files.Status("QKT.CNF").status.has_value());
  EXPECT_FALSE(files.Status("QKTCNF.BAK").status.has_value());
}

TEST_F(PosixFileSystemTest, AMissingFileFailsWithItsErrorNumber) {
  EXPECT_EQ(files.OpenForReading("QKT.CNF").error, ENOENT);
  EXPECT_EQ(files.PermissionBits("QKT.CNF"), std::nullopt);
  EXPECT_EQ(files.Remove("QKT.CNF"), ENOENT);
  EXPECT_EQ(files.Rename("QKT.CNF", "X"), ENOENT);
  // Constructing a file system on a missing directory succeeds; the error appears with the first
  // operation that needs the directory.
  PosixFileSystem gone(directory.PathOf("no-such-directory"));
  EXPECT_EQ(gone.SyncDirectory("."), ENOENT);
}

// Only a regular file is opened, and a named pipe under the name does not hold the open up:
// it is refused at once, for reading and for writing, as a directory is.
TEST_F(PosixFileSystemTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
  // Nobody has the other end of the pipe open, so a plain blocking open would wait here forever
  // and the test would hang instead of failing.
  ASSERT_EQ(::mkfifo(directory.PathOf("QKT.CNF").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(directory.PathOf("QKTCNF.BAK").c_str(), 0755), 0);
  EXPECT_EQ(files.OpenForReading("QKT.CNF").error, EPERM);
  EXPECT_EQ(ThrownError([&] { files.OpenForWriting("QKT.CNF"); }), EPERM);
  EXPECT_EQ(files.OpenForReading("QKTCNF.BAK").error, EISDIR);
  EXPECT_EQ(ThrownError([&] { files.OpenForWriting("QKTCNF.BAK"); }), EISDIR);
}

TEST_F(PosixFileSystemTest, CreatesExclusivelyWithTheExactPermissionBits) {
  // Under 077 a plain creation with 0644 would end up as 0600, so the bits must be set apart from
  // the umask. It is restored after the loop because it applies to the whole process.
  mode_t old = ::umask(077);  // the bits asked for are kept whatever the umask says
  // With 0400 not even the owner may open the file for writing, yet Write must work, because the
  // descriptor was obtained when the file was created.
  for (unsigned bits : {0644u, 0600u, 0664u, 0755u, 0400u}) {
    // The number is printed in decimal, so 0644 gives "file420". The names only need to differ, as
    // creation is exclusive.
    std::string name = "file" + std::to_string(bits);
    auto out = Required(files.CreateExclusive(name, bits));
    out->Write("abc");
    out->Sync();
    out->Close();
    EXPECT_EQ(directory.PermissionBits(name), bits);
    EXPECT_EQ(files.PermissionBits(name), bits);
  }
  ::umask(old);
}

TEST_F(PosixFileSystemTest, CreatingOverAnExistingFileFailsAndLeavesIt) {
  directory.Write("QKT.CNF", "old");
  const Opened<OutputFile> refused = files.CreateExclusive("QKT.CNF", 0644);
  EXPECT_EQ(refused.error, EEXIST);
  EXPECT_EQ(refused.file, nullptr);
  EXPECT_EQ(directory.Read("QKT.CNF"), "old");
}

TEST_F(PosixFileSystemTest, WritesEverythingHandedToIt) {
  std::string big(1 << 20, 'x');
  // Letters spread over the megabyte of 'x' make a lost or misplaced piece visible: index 0 holds
  // 'a', and index 4093 holds 'l', since 4093 % 26 = 11.
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  auto out = Required(files.CreateExclusive("big", 0644));
  out->Write(big);
  out->Write("");
  out->Write("end");
  out->Close();
  EXPECT_EQ(directory.Read("big"), big + "end");
}

TEST_F(PosixFileSystemTest, ALinkNeverReplacesAnExistingName) {
  directory.Write("QKT.CNF", "new");
  directory.Write("QKTCNF.BAK", "first");
  EXPECT_EQ(files.Link("QKT.CNF", "QKTCNF.BAK"), EEXIST);
  EXPECT_EQ(directory.Read("QKTCNF.BAK"), "first");

  EXPECT_EQ(files.Remove("QKTCNF.BAK"), 0);
  // After a link both names lead to the same content, and the source keeps its name.
  EXPECT_EQ(files.Link("QKT.CNF", "QKTCNF.BAK"), 0);
  EXPECT_EQ(directory.Read("QKTCNF.BAK"), "new");
  EXPECT_EQ(directory.Read("QKT.CNF"), "new");
}

TEST_F(PosixFileSystemTest, ARenameReplacesTheTargetInOneStep) {
  directory.Write("QKT.CNF", "old");
  directory.Write(".tmp", "new");
  EXPECT_EQ(files.Rename(".tmp", "QKT.CNF"), 0);
  EXPECT_EQ(files.SyncDirectory("."), 0);
  EXPECT_EQ(directory.Read("QKT.CNF"), "new");
  // The temporary name is gone after the rename, so no second step is needed to remove it.
  EXPECT_EQ(directory.Names(), std::vector<std::string>{"QKT.CNF"});
}

TEST_F(PosixFileSystemTest, ARenameWithoutReplaceNeverReplacesAnExistingName) {
  directory.Write(".copy", "copy");
  directory.Write("QKTCNF.BAK", "first");
  EXPECT_EQ(files.RenameNoReplace(".copy", "QKTCNF.BAK"), EEXIST);
  EXPECT_EQ(directory.Read("QKTCNF.BAK"), "first");
  // A refused rename leaves the source under its old name, so the caller still has the copy and
  // can try another name or remove it.
  EXPECT_EQ(directory.Read(".copy"), "copy");

  EXPECT_EQ(files.Remove("QKTCNF.BAK"), 0);
  EXPECT_EQ(files.RenameNoReplace(".copy", "QKTCNF.BAK"), 0);
  EXPECT_EQ(directory.Read("QKTCNF.BAK"), "copy");
  // Unlike Link, a successful rename leaves only the new name.
  EXPECT_EQ(directory.Names(), std::vector<std::string>{"QKTCNF.BAK"});
}

TEST_F(PosixFileSystemTest, AFileThatCannotBeCreatedFailsWithItsErrorNumber) {
  PosixFileSystem nowhere(directory.PathOf("no-such-directory"));
  EXPECT_EQ(nowhere.CreateExclusive("QKT.CNF", 0644).error, ENOENT);
}

TEST(PosixFileSystemDefault, NamesAreRelativeToTheWorkingDirectory) {
  PosixFileSystem files;
  const NameStatus none = files.Status("no such file, surely");
  EXPECT_FALSE(none.status.has_value());
  EXPECT_EQ(none.error, 0);
  EXPECT_EQ(files.SyncDirectory("."), 0);
}

}  // namespace
}  // namespace vantorel
