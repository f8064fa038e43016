// What a file system cannot hold, through the fault-injecting file system over the real one: a
// mode, an owner or an extended attribute refused as FAT, NTFS and sshfs refuse them (ENOSYS,
// EPERM, EOPNOTSUPP) is no reason not to save, and only what the old file had and the new one
// lacks is told. A directory sync that the file system does not offer is passed over in
// silence; one that fails is told, and the save stands.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/save_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

const std::string oldFile = testing::ExampleConfig();
const std::string otherName =
    "'QKT.CNF' had 1 other name (a hard link), which still names the old content";

// The errors by which the file systems that keep no modes, owners or attributes of their own
// refuse them.
constexpr int notKeptErrors[] = {ENOSYS, EPERM, EOPNOTSUPP};

// One directory for one case, holding the old "QKT.CNF", with the fault file system over it.
struct CaseDirectory {
  CaseDirectory() { d.Write(configFileName, oldFile); }
  std::string Old() const { return d.PathOf(configFileName); }

  TempDirectory d;
  PosixFileSystem posix{d.path()};
  FaultFileSystem files{posix};
};

TEST(SaveToleranceTest, AModeOwnerOrAttributeTheFileSystemCannotHoldIsNoReasonNotToSave) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    FileOperation refused;
    // Makes the old file what the case needs; empty, or why this machine cannot.
    std::function<std::string(const CaseDirectory&)> prepare;
    // What the save tells, for the refusal's reason.
    std::function<Names(const std::string&)> notes;
  };
  const auto none = [](const std::string&) { return Names{}; };
  const auto bits = [](unsigned mode) {
    return [mode](const CaseDirectory& c) {
      return ::chmod(c.Old().c_str(), mode) == 0 ? "" : std::strerror(errno);
    };
  };
  const Case cases[] = {
      // A file system that keeps no modes creates its files as they are asked to be made.
      {"the mode, where the new file is made with the old one's", FileOperation::setPermissionBits,
       bits(0600), none},
      {"the mode, where it is made with others", FileOperation::setPermissionBits, bits(0640),
       [](const std::string& reason) {
         return Names{"the new 'QKT.CNF' lacks the old file's permission bits 0640: " + reason};
       }},
      {"the mode of the backup copy and of the new file", FileOperation::setPermissionBits,
       [](const CaseDirectory& c) {
         ::chmod(c.Old().c_str(), 0640);
         return ::link(c.Old().c_str(), c.d.PathOf("other").c_str()) == 0 ? ""
                                                                          : std::strerror(errno);
       },
       [](const std::string& reason) {
         return Names{otherName,
                      "the new 'QKT.CNF' lacks the old file's permission bits 0640: " + reason};
       }},
      // The new file is the creator's: the old one was too.
      {"the owner and group, where the new file has the old one's", FileOperation::changeOwner,
       [](const CaseDirectory&) { return ""; }, none},
      {"the owner and group, where it has others", FileOperation::changeOwner,
       [root](const CaseDirectory& c) {
         if (!root) return "another owner needs root";
         return ::chown(c.Old().c_str(), 1234, 5678) == 0 ? "" : std::strerror(errno);
       },
       [](const std::string& reason) {
         return Names{"the new 'QKT.CNF' lacks the old file's owner 1234: " + reason,
                      "the new 'QKT.CNF' lacks the old file's group 5678: " + reason};
       }},
      {"an attribute that the new file lacks", FileOperation::setExtendedAttribute,
       [](const CaseDirectory& c) {
         return ::setxattr(c.Old().c_str(), "user.origin", "north", 5, 0) == 0
                    ? ""
                    : std::strerror(errno);
       },
       [](const std::string& reason) {
         return Names{"the new 'QKT.CNF' lacks the old file's extended attributes user.origin: " +
                      reason};
       }},
  };
  SystemConfig config = testing::ExampleRecord();
  config.topEndFrequency = 550;
  for (const Case& c : cases) {
    for (const int error : notKeptErrors) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::strerror(error));
      CaseDirectory one;
      if (const std::string cannot = c.prepare(one); !cannot.empty()) {
        std::printf("passed over: %s: %s\n", c.what, cannot.c_str());
        continue;
      }
      one.files.FailAt(c.refused, 0, error);
      SaveFileResult result;
      ASSERT_NO_THROW(result = SaveConfigFile(one.files, config));
      EXPECT_GT(one.files.Count(c.refused), 0) << "the save never reached the step";
      EXPECT_EQ(SaveFileNotes(result), c.notes(std::strerror(error)));
      EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(config));
      EXPECT_EQ(one.d.Read(backupFileName), oldFile);
    }
  }
}

// A refusal that no file system gives for what it cannot hold is a failure still: the old file
// and no backup stay.
TEST(SaveToleranceTest, AModeRefusedOtherwiseFailsTheSave) {
  for (const int error : {EIO, EACCES, EROFS}) {
    SCOPED_TRACE(std::strerror(error));
    CaseDirectory one;
    one.files.FailAt(FileOperation::setPermissionBits, 0, error);
    EXPECT_THROW(SaveConfigFile(one.files, testing::ExampleRecord()), Failure);
    EXPECT_EQ(one.d.Read(configFileName), oldFile);
    EXPECT_EQ(one.d.Names(), Names{configFileName});
  }
}

TEST(SaveToleranceTest, ADirectorySyncNotOfferedIsSilentAndOneThatFailsIsTold) {
  struct Case {
    int error;
    bool told;
  };
  const Case cases[] = {{EINVAL, false}, {ENOSYS, false}, {EOPNOTSUPP, false}, {EIO, true}};
  // The sync after the new file's rename, and (where the backup is a copy) the one after the
  // copy's, which comes first.
  struct Sync {
    const char* what;
    int occurrence;
    bool secondName;
  };
  const Sync syncs[] = {{"every sync", 0, false}, {"the backup copy's sync", 1, true}};
  for (const Case& c : cases) {
    for (const Sync& sync : syncs) {
      SCOPED_TRACE(std::string(sync.what) + ", " + std::strerror(c.error));
      CaseDirectory one;
      if (sync.secondName) ::link(one.Old().c_str(), one.d.PathOf("other").c_str());
      one.files.FailAt(FileOperation::syncDirectory, sync.occurrence, c.error);
      SaveFileResult result;
      ASSERT_NO_THROW(result = SaveConfigFile(one.files, testing::ExampleRecord()));
      EXPECT_EQ(one.files.Count(FileOperation::syncDirectory), sync.secondName ? 2 : 1);
      EXPECT_EQ(result.directorySyncError, c.told ? c.error : 0);
      Names notes;
      if (sync.secondName) notes.push_back(otherName);
      if (c.told) {
        notes.push_back(
            "the change is made, but not known to be on disk: the directory of 'QKT.CNF' "
            "failed to sync: " +
            std::string(std::strerror(c.error)));
      }
      EXPECT_EQ(SaveFileNotes(result), notes);
      EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(testing::ExampleRecord()));
      EXPECT_EQ(one.d.Read(backupFileName), oldFile);
    }
  }
}

}  // namespace
}  // namespace vantorel
