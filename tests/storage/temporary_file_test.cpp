// The temporary file that becomes its destination in one step, on the real file system: the
// names it takes, a file never committed that leaves nothing, a commit that must not replace its
// destination, and a temporary name that another has taken.

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/file_system.h"
#include "storage/temporary_file.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// Gives the process id in decimal, as it stands in the temporary names that the tests below
// expect. They cover which names count as temporary, what is left when a TemporaryFile is
// destroyed without a successful commit, and how a commit treats names already taken.
std::string Pid() {
  return std::to_string(::getpid());
}

TEST(TemporaryNameTest, TellsTheNamesASaveGivesItsFiles) {
  struct Case {
    const char* name;
    bool temporary;
  };
  // The accepted form is a dot, the destination's name, a dot, a number, optionally a dot and a
  // second number, then ".tmp" at the very end. Nine digits pass and ten do not, and a name made
  // for another destination is refused.
  for (const Case& c :
       {Case{".QKT.CNF.123.tmp", true}, Case{".QKT.CNF.77.4.tmp", true},
        Case{".QKT.CNF.123456789.tmp", true}, Case{".QKT.CNF.1234567890.tmp", false},
        Case{"QKT.CNF.123.tmp", false}, Case{".QKT.CNF..tmp", false}, Case{".QKT.CNF.tmp", false},
        Case{".QKT.CNF.12a.tmp", false}, Case{".QKT.CNF.12.x.tmp", false},
        Case{".QKT.CNF.123.tmp~", false}, Case{".QKTCNF.BAK.9.tmp", false},
        Case{".QKT.CNFX.9.tmp", false}, Case{".QKT.CNF.9.tmp.tmp", false}}) {
    EXPECT_EQ(IsTemporaryName(c.name, "QKT.CNF"), c.temporary) << c.name;
  }
}

TEST(TemporaryFileTest, AFileNotCommittedLeavesNothing) {
  for (bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "without a name" : "under a temporary name");
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    FaultFileSystem files{posix};
    // Refusing the file without a name makes Create fall back to one under a temporary name, so
    // both ways are tested whatever the real file system supports.
    if (!anonymous) files.FailAt(FileOperation::createAnonymous, 0, EOPNOTSUPP);
    {
      const auto file = Required(TemporaryFile::Create(files, "QKT.CNF", 0600));
      file->file().Write("half");
      if (!anonymous) {
        // Confirms that the fallback was really taken: a file without a name would show no entry
        // here.
        EXPECT_EQ(d.Names().size(), 1u);
      }
    }
    EXPECT_EQ(d.Names(), Names{});
  }
}

TEST(TemporaryFileTest, ACommitThatMustNotReplaceLeavesTheDestination) {
  TempDirectory d;
  PosixFileSystem posix{d.path()};
  d.Write("QKTCNF.BAK", "first");
  {
    // The inner block matters: the destructor has to run before the directory is listed below.
    const auto file = Required(TemporaryFile::Create(posix, "QKTCNF.BAK", 0600));
    file->file().Write("copy");
    const std::optional<TemporaryFile::StepFailed> failed =
        file->Commit(TemporaryFile::Replace::never).failed;
    // The error is read only when there is one, as dereferencing an empty optional is undefined.
    if (!failed) {
      ADD_FAILURE() << "the commit replaced the destination";
    } else {
      EXPECT_EQ(failed->error, EEXIST);
    }
  }
  EXPECT_EQ(d.Read("QKTCNF.BAK"), "first");
  EXPECT_EQ(d.Names(), Names{"QKTCNF.BAK"});
}

TEST(TemporaryFileTest, ATakenTemporaryNameIsPassedOver) {
  TempDirectory d;
  PosixFileSystem posix{d.path()};
  // For process 123 this is ".QKT.CNF.123.tmp". Occupying it makes the save choose a different
  // name and leave the stranger's file untouched.
  const std::string taken = ".QKT.CNF." + Pid() + ".tmp";
  d.Write(taken, "somebody's");
  const auto file = Required(TemporaryFile::Create(posix, "QKT.CNF", 0644));
  file->file().Write("new");
  // Replace::existing permits replacing but does not require it, so the commit also succeeds with
  // no QKT.CNF there yet.
  EXPECT_FALSE(file->Commit(TemporaryFile::Replace::existing).failed);
  EXPECT_EQ(d.Read(taken), "somebody's");
  EXPECT_EQ(d.Read("QKT.CNF"), "new");
  EXPECT_EQ(d.Names(), (Names{taken, "QKT.CNF"}));
}

}  // namespace
}  // namespace vantorel
