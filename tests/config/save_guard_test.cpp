// What a save must not overwrite and what it must not drop, on the real file system: anything
// but a regular file under "QKT.CNF" (or behind its link), a file that someone else changed or
// removed since the run loaded it, the old file's extended attributes (a user attribute and a
// POSIX ACL) and its inode flags (nodump, noatime, sync; never immutable or append-only, which
// keep the file from being replaced at all); and the lines that tell the operator of what could
// not be kept.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/inode_flags.h"
#include "tests/support/node_file.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ChangeFlags;
using testing::FaultFileSystem;
using testing::FileOperation;
using testing::FlagsOf;
using testing::TempDirectory;
using Names = std::vector<std::string>;

const std::string example = testing::ExampleConfig();
// What a save says of the second name that some tests give the old file to make its backup a
// copy.
const Names otherName = {
    "'QKT.CNF' had 1 other name (a hard link), which still names the old content"};
using testing::othersEdit;

// What the comparison with the load finds, where it reads the file without a failure.
SinceLoaded SinceLoad(FileSystem& files, const LoadedFile& loaded) {
  const ComparedWithLoad compared = CompareWithLoaded(files, configFileName, loaded);
  EXPECT_EQ(compared.error, 0);
  return compared.since;
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Every kind of node that is no regular file: those of NodeCases and a directory.
std::vector<testing::NodeCase> NonRegularCases() {
  std::vector<testing::NodeCase> cases = testing::NodeCases();
  cases.push_back({"a directory", testing::NodeKind::namedPipe, false});
  return cases;
}

// Makes `c` as "QKT.CNF" in `d`; empty when made, else why this machine refuses it.
std::string MakeNonRegular(const TempDirectory& d, const testing::NodeCase& c) {
  if (std::string(c.what) != "a directory") return testing::MakeNode(d, configFileName, c);
  return ::mkdir(d.PathOf(configFileName).c_str(), 0755) == 0 ? "" : std::strerror(errno);
}

// A directory of its own for one case, holding the example as "QKT.CNF", with the real file
// system there and the fault file system over it. What a case left immutable or append-only
// is made removable again when it goes.
struct CaseDirectory {
  CaseDirectory() { d.Write(configFileName, example); }
  ~CaseDirectory() {
    for (const std::string& name : d.Names()) {
      ChangeFlags(d.PathOf(name), 0, immutableFlag | appendOnlyFlag);
    }
  }
  TempDirectory d;
  PosixFileSystem posix{d.path()};
  FaultFileSystem watched{posix};
};

class SaveGuardTest : public ::testing::Test {
 protected:
  SaveGuardTest() { config = testing::ExampleRecord(); }

  // Writes the example as "QKT.CNF" and loads it as a run does.
  LoadedFile WriteAndLoad() {
    directory.Write(configFileName, example);
    return LoadConfigFile(files).file;
  }

  TempDirectory directory;
  PosixFileSystem disk{directory.path()};
  FaultFileSystem files{disk};
  SystemConfig config;
};

// Neither loaded nor replaced nor written: the node stays as it was, and no backup is made of
// it. The failure is the one for a file that may not be opened so, at the step's location.
TEST_F(SaveGuardTest, NothingButARegularFileIsLoadedOrSaved) {
  for (const testing::NodeCase& c : NonRegularCases()) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    if (const std::string refused = MakeNonRegular(d, c); !refused.empty()) {
      std::printf("skipped %s: %s\n", c.what, refused.c_str());
      continue;
    }
    const std::string node = c.behindLink ? d.PathOf("node") : d.PathOf(configFileName);
    const struct stat before = StatOf(node);
    EXPECT_EQ(testing::FailureOf([&] { LoadConfig(posix); }),
              (Failure{FailureCode::pathFileAccessError, 310}));
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(posix, config); }),
              (Failure{FailureCode::pathFileAccessError, 2120}));
    const struct stat after = StatOf(node);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(d.Names(), c.behindLink ? (Names{"QKT.CNF", "node"}) : Names{"QKT.CNF"});
  }
}

// Another program's change between the load and the save, in place or by a rename, or a file
// made where there was none: the save replaces nothing and makes no backup, and says so with
// the code of a sharing conflict at the save's opening.
TEST_F(SaveGuardTest, AFileChangedSinceTheLoadIsNotReplaced) {
  struct Case {
    const char* what;
    bool loadedOne;
    std::function<void(const TempDirectory&)> change;
  };
  const Case cases[] = {
      {"rewritten in place", true,
       [](const TempDirectory& d) { d.Write(configFileName, othersEdit); }},
      {"rewritten in place, same size", true,
       [](const TempDirectory& d) {
         std::string edit = example;
         edit[1] = edit[1] == 'X' ? 'Y' : 'X';
         d.Write(configFileName, edit);
       }},
      {"rewritten in place, same size, its last byte", true,
       [](const TempDirectory& d) {
         std::string edit = example;
         edit.back() = edit.back() == 'X' ? 'Y' : 'X';
         d.Write(configFileName, edit);
       }},
      {"cut short by a byte", true,
       [](const TempDirectory& d) {
         d.Write(configFileName, example.substr(0, example.size() - 1));
       }},
      {"replaced by a rename", true,
       [](const TempDirectory& d) {
         d.Write("edited", othersEdit);
         std::filesystem::rename(d.PathOf("edited"), d.PathOf(configFileName));
       }},
      {"made where there was none", false,
       [](const TempDirectory& d) { d.Write(configFileName, othersEdit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    LoadedFile loaded;  // none: a run that creates the file
    if (c.loadedOne) {
      d.Write(configFileName, example);
      loaded = LoadConfigFile(posix).file;
    }
    c.change(d);
    const std::string changed = d.Read(configFileName);
    EXPECT_EQ(SinceLoad(posix, loaded), SinceLoaded::changed);
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(posix, config, loaded); }),
              (Failure{FailureCode::fileError, 2120}));
    EXPECT_EQ(d.Read(configFileName), changed);
    EXPECT_EQ(d.Names(), Names{"QKT.CNF"});
  }
}

// A change that another program makes while a slow step of the save is under way (the new file
// synced, the backup linked, the old file's owner and attributes given to the new one, the
// directory refusing the new file before a write in place) is found at the last moment, before
// the old file is replaced or written over: the save fails as for a change made before it began,
// the other program's file stays, and the backup that this save made goes again.
TEST_F(SaveGuardTest, AChangeDuringTheSaveIsNotOverwritten) {
  struct Step {
    const char* what;
    FileOperation operation;
    bool inPlace;  // the directory refuses the new file: the old one would be written over
  };
  const Step steps[] = {
      {"while the new file is synced", FileOperation::sync, false},
      {"while the backup is linked", FileOperation::link, false},
      {"while the owner is kept", FileOperation::changeOwner, false},
      {"while the mode is kept", FileOperation::setPermissionBits, false},
      {"while the directory refuses the new file", FileOperation::createAnonymous, true},
  };
  struct Change {
    const char* what;
    std::function<void(const TempDirectory&)> make;
  };
  const Change changes[] = {
      {"in place", [](const TempDirectory& d) { d.Write(configFileName, othersEdit); }},
      {"by a rename",
       [](const TempDirectory& d) {
         d.Write("edited", othersEdit);
         std::filesystem::rename(d.PathOf("edited"), d.PathOf(configFileName));
       }},
  };
  for (const Step& step : steps) {
    for (const Change& change : changes) {
      for (bool backupExists : {false, true}) {
        if (backupExists && step.operation == FileOperation::link) continue;  // none is made
        SCOPED_TRACE(std::string(step.what) + ", changed " + change.what +
                     (backupExists ? ", a backup there" : ""));
        CaseDirectory one;
        const TempDirectory& d = one.d;
        if (backupExists) d.Write(backupFileName, "first");
        const LoadedFile loaded = LoadConfigFile(one.posix).file;
        bool changed = false;
        one.watched.DoAt(step.operation, 1, [&] {
          change.make(d);
          changed = true;
        });
        if (step.inPlace) {
          one.watched.FailAt(FileOperation::createAnonymous, 0, EACCES);
          one.watched.FailAt(FileOperation::createExclusive, 0, EACCES);
        }
        EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(one.watched, config, loaded); }),
                  (Failure{FailureCode::fileError, 2120}));
        ASSERT_TRUE(changed) << "the save never reached the step";
        EXPECT_EQ(d.Read(configFileName), othersEdit);
        if (backupExists) {
          EXPECT_EQ(d.Names(), (Names{"QKT.CNF", "QKTCNF.BAK"}));
          EXPECT_EQ(d.Read(backupFileName), "first");
        } else {
          EXPECT_EQ(d.Names(), Names{"QKT.CNF"});
        }
        EXPECT_EQ(one.watched.Count(FileOperation::openForWriting), 0);
      }
    }
  }
}

// The first save makes the backup a second name of the old file. Where it fails after that, at
// any step, the name goes again; and where a run was killed after it, so that the name stays, a
// later save that must write the file over in place first makes the backup a copy of its own, or
// refuses where it cannot: the backup always keeps the first old file.
TEST_F(SaveGuardTest, AFailedFirstSaveNeverLeavesTheBackupToBeWrittenOver) {
  struct Fault {
    const char* what;
    FileOperation operation;
    int error;
  };
  const Fault faults[] = {
      {"no new file: disk full", FileOperation::createAnonymous, ENOSPC},
      {"the mode", FileOperation::setPermissionBits, EIO},
      {"the write: file size limit", FileOperation::write, EFBIG},
      {"the sync", FileOperation::sync, EIO},
      {"the name", FileOperation::linkAs, ENOSPC},
      {"the close", FileOperation::close, EDQUOT},
      {"the rename", FileOperation::rename, EBUSY},
  };
  // Where the directory refuses the rename over the old file (as a sticky one does over another
  // user's file), the second save writes it over in place.
  const auto saveInPlace = [&](CaseDirectory& one) {
    FaultFileSystem refusing{one.posix};
    refusing.FailAt(FileOperation::rename, 1, EPERM);
    return SaveConfigFile(refusing, config);
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    CaseDirectory one;
    const TempDirectory& d = one.d;
    one.watched.FailAt(fault.operation, 0, fault.error);
    EXPECT_TRUE(testing::FailureOf([&] { SaveConfigFile(one.watched, config); }).has_value());
    ASSERT_EQ(one.watched.Count(FileOperation::link), 1) << "no backup was linked first";
    EXPECT_EQ(d.Read(configFileName), example);
    EXPECT_EQ(d.Names(), Names{"QKT.CNF"});
    EXPECT_EQ(StatOf(d.PathOf(configFileName)).st_nlink, 1u);
    EXPECT_TRUE(saveInPlace(one).writtenInPlace);
    EXPECT_EQ(d.Read(backupFileName), example);
  }
  {
    SCOPED_TRACE("killed after the link, the next save in place");
    CaseDirectory one;
    const TempDirectory& d = one.d;
    ASSERT_EQ(::link(d.PathOf(configFileName).c_str(), d.PathOf(backupFileName).c_str()), 0);
    const SaveFileResult result = saveInPlace(one);
    EXPECT_TRUE(result.writtenInPlace);
    EXPECT_EQ(d.Read(configFileName), ConfigFileText(config));
    EXPECT_EQ(d.Read(backupFileName), example);
    EXPECT_NE(StatOf(d.PathOf(backupFileName)).st_ino, StatOf(d.PathOf(configFileName)).st_ino);
    EXPECT_EQ(SaveFileNotes(result), Names{});
  }
  {
    SCOPED_TRACE("killed after the link, the next save in place where no copy can be made");
    CaseDirectory one;
    const TempDirectory& d = one.d;
    ASSERT_EQ(::link(d.PathOf(configFileName).c_str(), d.PathOf(backupFileName).c_str()), 0);
    FaultFileSystem refusing{one.posix};
    refusing.FailAt(FileOperation::createAnonymous, 0, EACCES);
    refusing.FailAt(FileOperation::createExclusive, 0, EACCES);
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(refusing, config); }),
              (Failure{FailureCode::pathFileAccessError, 2120}));
    EXPECT_EQ(refusing.Count(FileOperation::openForWriting), 0);
    EXPECT_EQ(d.Read(configFileName), example);
    EXPECT_EQ(d.Read(backupFileName), example);
  }
  {
    SCOPED_TRACE("killed after the link, the next save by rename");
    CaseDirectory one;
    const TempDirectory& d = one.d;
    ASSERT_EQ(::link(d.PathOf(configFileName).c_str(), d.PathOf(backupFileName).c_str()), 0);
    const SaveFileResult result = SaveConfigFile(one.posix, config);
    EXPECT_FALSE(result.writtenInPlace);
    EXPECT_EQ(d.Read(backupFileName), example);
    EXPECT_EQ(SaveFileNotes(result), Names{});  // the backup is no other name to be told of
  }
}

// A regular file loaded and then replaced by something that is no regular file (a node, a node
// behind a link, a directory) has been changed by someone else as surely as one rewritten: the
// save says so as for any change, and the node is left as it stands.
TEST_F(SaveGuardTest, AFileReplacedByANodeSinceTheLoadIsAChange) {
  for (const testing::NodeCase& c : NonRegularCases()) {
    SCOPED_TRACE(c.what);
    TempDirectory d;
    PosixFileSystem posix{d.path()};
    d.Write(configFileName, example);
    const LoadedFile loaded = LoadConfigFile(posix).file;
    std::filesystem::remove(d.PathOf(configFileName));
    if (const std::string refused = MakeNonRegular(d, c); !refused.empty()) {
      std::printf("skipped %s: %s\n", c.what, refused.c_str());
      continue;
    }
    const std::string node = c.behindLink ? d.PathOf("node") : d.PathOf(configFileName);
    const struct stat before = StatOf(node);
    EXPECT_EQ(SinceLoad(posix, loaded), SinceLoaded::changed);
    EXPECT_TRUE(ChangedSinceLoaded(posix, loaded));
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(posix, config, loaded); }),
              (Failure{FailureCode::fileError, 2120}));
    const struct stat after = StatOf(node);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(d.Names(), c.behindLink ? (Names{"QKT.CNF", "node"}) : Names{"QKT.CNF"});
  }
}

// What is not a change: the file as loaded, only touched, or behind another link to it.
TEST_F(SaveGuardTest, AFileAsItWasLoadedIsSaved) {
  const LoadedFile loaded = WriteAndLoad();
  config.systemFile = "CHANGED";
  EXPECT_EQ(SinceLoad(files, loaded), SinceLoaded::same);
  ASSERT_EQ(::utimensat(AT_FDCWD, directory.PathOf(configFileName).c_str(), nullptr, 0), 0);
  EXPECT_EQ(SinceLoad(files, loaded), SinceLoaded::same);
  const SaveFileResult result = SaveConfigFile(files, config, loaded);
  EXPECT_EQ(SaveFileNotes(result), Names{});
  EXPECT_EQ(directory.Read(configFileName), ConfigFileText(config));
  EXPECT_EQ(directory.Read(backupFileName), example);
  // The saved file is what a second save in the same run compares with.
  EXPECT_EQ(SinceLoad(files, LoadConfigFile(files).file), SinceLoaded::same);
  EXPECT_EQ(SinceLoad(files, loaded), SinceLoaded::changed);
}

// A file removed during the dialogue leaves nothing to keep: the save writes the new file and
// says that no backup was kept, and why.
TEST_F(SaveGuardTest, AFileRemovedSinceTheLoadIsSavedAndTheLostBackupSaid) {
  const LoadedFile loaded = WriteAndLoad();
  std::filesystem::remove(directory.PathOf(configFileName));
  EXPECT_EQ(SinceLoad(files, loaded), SinceLoaded::removed);
  const SaveFileResult result = SaveConfigFile(files, config, loaded);
  EXPECT_TRUE(result.oldFileVanished);
  EXPECT_EQ(SaveFileNotes(result),
            Names{"no backup was kept: 'QKT.CNF' was removed by someone else since it was loaded"});
  EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
}

// A file that cannot be read to be compared with the load, once the target is known or at the
// last moment before it is replaced: the comparison gives the reason, and the save fails with it
// at the step's location, leaving the old file as it was, without the backup it had made or the
// new file.
TEST_F(SaveGuardTest, AFileThatCannotBeComparedWithTheLoadIsNotSaved) {
  for (const int comparison : {1, 2}) {
    SCOPED_TRACE(comparison);
    CaseDirectory one;
    const LoadedFile loaded = LoadConfigFile(one.posix).file;
    one.watched.FailAt(FileOperation::openForReading, comparison, EACCES);
    const std::optional<Failure> failure =
        testing::FailureOf([&] { (void)SaveConfigFile(one.watched, config, loaded); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, (Failure{FailureCode::pathFileAccessError, 2120}));
    EXPECT_EQ(failure->systemError, EACCES);
    EXPECT_EQ(failure->path, configFileName);
    EXPECT_EQ(one.watched.Count(FileOperation::rename), 0);
    EXPECT_EQ(one.d.Names(), Names{"QKT.CNF"});
    EXPECT_EQ(one.d.Read(configFileName), example);
  }
  TempDirectory d;
  d.Write(configFileName, example);
  PosixFileSystem posix{d.path()};
  FaultFileSystem refusing{posix};
  const LoadedFile loaded = LoadConfigFile(posix).file;
  refusing.FailAt(FileOperation::openForReading, 0, EACCES);
  const ComparedWithLoad compared = CompareWithLoaded(refusing, configFileName, loaded);
  EXPECT_EQ(compared.error, EACCES);
}

// Every save that keeps no backup where one was due says why, in one line each.
TEST_F(SaveGuardTest, ABackupThatIsNotKeptIsSaid) {
  struct Case {
    const char* what;
    std::function<void(FaultFileSystem&, const TempDirectory&)> refuse;
    std::string line;
  };
  const Case cases[] = {
      {"the directory refuses it",
       [](FaultFileSystem& f, const TempDirectory&) { f.FailAt(FileOperation::link, 0, EACCES); },
       "no backup was kept: it could not be made: Permission denied"},
      {"its copy is refused",
       [](FaultFileSystem& f, const TempDirectory&) {
         f.FailAt(FileOperation::link, 0, EXDEV);
         f.FailAt(FileOperation::createAnonymous, 1, ENOSPC);
       },
       "no backup was kept: it could not be made: No space left on device"},
      {"its name is a directory",
       [](FaultFileSystem&, const TempDirectory& d) {
         std::filesystem::create_directory(d.PathOf(backupFileName));
       },
       "no backup was kept: 'QKTCNF.BAK' is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseDirectory one;
    c.refuse(one.watched, one.d);
    const SaveFileResult result = SaveConfigFile(one.watched, config);
    EXPECT_EQ(SaveFileNotes(result), Names{c.line});
    EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(config));
  }
  // A backup that exists already is no lost guarantee: nothing to say.
  directory.Write(configFileName, example);
  directory.Write(backupFileName, "first");
  EXPECT_EQ(SaveFileNotes(SaveConfigFile(files, config)), Names{});
}

// A save by rename leaves the old file's other names on the old content, and says so; a save
// written in place keeps them on the one file, and has nothing to say.
TEST_F(SaveGuardTest, OtherNamesOfTheOldFileAreSaid) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "written in place" : "replaced by rename");
    CaseDirectory one;
    one.d.Write(configFileName, example);
    ASSERT_EQ(::link(one.d.PathOf(configFileName).c_str(), one.d.PathOf("OTHER.CNF").c_str()), 0);
    ASSERT_EQ(::link(one.d.PathOf(configFileName).c_str(), one.d.PathOf("THIRD.CNF").c_str()), 0);
    if (inPlace) one.watched.FailAt(FileOperation::rename, 0, EACCES);
    const SaveFileResult result = SaveConfigFile(one.watched, config);
    EXPECT_EQ(result.writtenInPlace, inPlace);
    EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(config));
    EXPECT_EQ(one.d.Read("OTHER.CNF"), inPlace ? ConfigFileText(config) : example);
    EXPECT_EQ(one.d.Read(backupFileName), example);
    EXPECT_EQ(SaveFileNotes(result),
              inPlace ? Names{}
                      : Names{"'QKT.CNF' had 2 other names (hard links), which still name the "
                              "old content"});
  }
}

// The bytes of a POSIX access ACL as the system keeps them in "system.posix_acl_access": the
// owner rw-, user 1234 r--, the group r--, the mask r--, others ---.
std::string AccessAcl() {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);  // the version
  const struct {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  } entries[] = {{0x01, 6, 0xffffffff},
                 {0x02, 4, 1234},
                 {0x04, 4, 0xffffffff},
                 {0x10, 4, 0xffffffff},
                 {0x20, 0, 0xffffffff}};
  for (const auto& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

std::string AttributeOf(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : value.substr(0, n);
}

// The new file, and a backup copy, carry the old file's attributes; one that cannot be set is
// no reason not to save, and is told.
TEST_F(SaveGuardTest, ExtendedAttributesAndAnAclAreKept) {
  directory.Write(configFileName, example);
  ::chmod(directory.PathOf(configFileName).c_str(), 0640);
  const std::string path = directory.PathOf(configFileName);
  const std::string origin = "planning office";
  if (::lsetxattr(path.c_str(), "user.origin", origin.data(), origin.size(), 0) != 0) {
    GTEST_SKIP() << "skipped: this file system refuses user attributes: " << std::strerror(errno);
  }
  const std::string acl = AccessAcl();
  const bool withAcl =
      ::lsetxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (!withAcl) std::printf("no ACL: this file system refuses it: %s\n", std::strerror(errno));
  const std::string aclBefore = AttributeOf(path, "system.posix_acl_access");
  const unsigned bitsBefore = StatOf(path).st_mode & 07777;
  // A second name makes the backup a copy, which keeps them too.
  ASSERT_EQ(::link(path.c_str(), directory.PathOf("other").c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;

  const SaveFileResult result = SaveConfigFile(files, config);
  EXPECT_EQ(SaveFileNotes(result), otherName);
  EXPECT_NE(StatOf(path).st_ino, inode);
  for (const char* name : {configFileName, backupFileName}) {
    SCOPED_TRACE(name);
    const std::string saved = directory.PathOf(name);
    EXPECT_EQ(AttributeOf(saved, "user.origin"), origin);
    if (withAcl) {
      EXPECT_EQ(AttributeOf(saved, "system.posix_acl_access"), aclBefore);
    }
    EXPECT_EQ(StatOf(saved).st_mode & 07777, bitsBefore);
  }
  EXPECT_EQ(directory.Read(configFileName), ConfigFileText(config));

  // An attribute the new file cannot be given.
  std::filesystem::remove(directory.PathOf(backupFileName));
  files.FailAt(FileOperation::setExtendedAttribute, 0, EPERM);
  const SaveFileResult refused = SaveConfigFile(files, config);
  const Names notes = SaveFileNotes(refused);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("the new 'QKT.CNF' lacks the old file's extended attributes "))
      << notes[0];
  EXPECT_TRUE(notes[0].ends_with(": Operation not permitted")) << notes[0];
  EXPECT_NE(notes[0].find("user.origin"), std::string::npos) << notes[0];
  if (withAcl) {
    EXPECT_NE(notes[0].find("system.posix_acl_access"), std::string::npos) << notes[0];
  }
  EXPECT_EQ(directory.Read(configFileName), ConfigFileText(config));
}

// The flags of every file in one save that the fault file system says its files have: what
// chattr sets and a new file can take, and what no save may carry.
constexpr unsigned carriedFlags = noDumpFlag | noAccessTimeFlag | synchronousFlag |
                                  noCopyOnWriteFlag | projectInheritFlag | journalDataFlag;
constexpr unsigned uncarriedFlags = immutableFlag | appendOnlyFlag | extentsFlag | encryptedFlag |
                                    verityFlag | inlineDataFlag | directAccessFlag | casefoldFlag;

// The log entries of the new files' making: their creation, their flags and their first write.
Names MakingOf(const FaultFileSystem& files) {
  Names making;
  for (const std::string& entry : files.log) {
    for (const char* step : {"create-anonymous ", "set-flags ", "write "}) {
      if (entry.starts_with(step)) making.push_back(entry);
    }
  }
  return making;
}

// The new file and a backup copy take the old file's flags that a save carries, and only those,
// while they are still empty (no-copy-on-write takes on no other file).
TEST_F(SaveGuardTest, TheInodeFlagsThatASaveCarriesAreSetOnTheEmptyNewFile) {
  directory.Write(configFileName, example);
  // A second name makes the backup a copy, which takes them too.
  ASSERT_EQ(::link(directory.PathOf(configFileName).c_str(), directory.PathOf("other").c_str()), 0);
  files.pretendedFlags = carriedFlags | uncarriedFlags;
  const SaveFileResult result = SaveConfigFile(files, config);
  EXPECT_EQ(SaveFileNotes(result), otherName);
  ASSERT_EQ(files.flagsSet.size(), 2u);
  for (const FaultFileSystem::FlagsSet& set : files.flagsSet) {
    EXPECT_EQ(set.flags & set.which, carriedFlags);
    EXPECT_EQ(set.which & uncarriedFlags, 0u);
  }
  EXPECT_EQ(MakingOf(files), (Names{"create-anonymous .", "set-flags ./", "write ./",
                                    "create-anonymous .", "set-flags ./", "write ./"}));
  EXPECT_EQ(directory.Read(configFileName), ConfigFileText(config));
  EXPECT_EQ(directory.Read(backupFileName), example);
}

// A flag that the new file cannot take is no reason not to save; it costs no other flag, and
// one line names every flag of the old file that the new one lacks.
TEST_F(SaveGuardTest, AnInodeFlagThatCannotBeKeptIsSaid) {
  struct Case {
    const char* what;
    unsigned refused;
    int everySetFails;  // an error number, or 0
    std::string note;
  };
  const Case cases[] = {
      {"one flag needs a privilege", journalDataFlag, 0,
       "the new 'QKT.CNF' lacks the old file's inode flags j: Operation not permitted"},
      {"no flag may be set", 0, EPERM,
       "the new 'QKT.CNF' lacks the old file's inode flags S, d, A, j: Operation not permitted"},
      {"the new file takes none", 0, EOPNOTSUPP,
       "the new 'QKT.CNF' lacks the old file's inode flags S, d, A, j: Operation not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseDirectory one;
    FaultFileSystem& watched = one.watched;
    one.d.Write(backupFileName, "first");
    watched.pretendedFlags = noDumpFlag | noAccessTimeFlag | synchronousFlag | journalDataFlag;
    watched.refusedFlags = c.refused;
    if (c.everySetFails != 0) watched.FailAt(FileOperation::setInodeFlags, 0, c.everySetFails);
    const SaveFileResult result = SaveConfigFile(watched, config);
    EXPECT_EQ(SaveFileNotes(result), Names{c.note});
    EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(config));
    // After the refusal of them all at once, each flag was asked for alone.
    for (unsigned flag : {noDumpFlag, noAccessTimeFlag, synchronousFlag, journalDataFlag}) {
      const FaultFileSystem::FlagsSet alone{*watched.pretendedFlags, flag};
      EXPECT_NE(std::find(watched.flagsSet.begin(), watched.flagsSet.end(), alone),
                watched.flagsSet.end())
          << flag;
    }
  }
}

// The old file written in place, its rename refused, keeps its own flags and attributes: what
// the refused new file could not be given is not said.
TEST_F(SaveGuardTest, AFileWrittenInPlaceLacksNothing) {
  directory.Write(configFileName, example);
  directory.Write(backupFileName, "first");
  files.pretendedFlags = noDumpFlag | noAccessTimeFlag;
  files.refusedFlags = noDumpFlag;
  files.FailAt(FileOperation::setExtendedAttribute, 0, EPERM);
  files.FailAt(FileOperation::rename, 1, EACCES);
  const std::string origin = "planning office";
  const bool withAttribute = ::lsetxattr(directory.PathOf(configFileName).c_str(), "user.origin",
                                         origin.data(), origin.size(), 0) == 0;
  const SaveFileResult result = SaveConfigFile(files, config);
  EXPECT_TRUE(result.writtenInPlace);
  EXPECT_EQ(SaveFileNotes(result), Names{});
  EXPECT_EQ(directory.Read(configFileName), ConfigFileText(config));
  if (withAttribute) {
    EXPECT_EQ(AttributeOf(directory.PathOf(configFileName), "user.origin"), origin);
  }
}

// Where the file system keeps no inode flags, there are none to keep and nothing to say, as on a
// ramfs, which keeps none at all, and as for each refusal that says so; flags that cannot even be
// read are said.
TEST_F(SaveGuardTest, AFileSystemWithoutInodeFlagsIsPassedOverInSilence) {
  struct Case {
    const char* what;
    int error;  // the refusal of the flags' reading; 0: a ramfs refuses it itself
    Names notes;
  };
  const Case cases[] = {
      {"a ramfs", 0, {}},
      {"ENOTTY", ENOTTY, {}},
      {"EOPNOTSUPP", EOPNOTSUPP, {}},
      {"EINVAL", EINVAL, {}},
      {"EACCES", EACCES, {"the new 'QKT.CNF' lacks the old file's inode flags: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseDirectory one;
    struct Unmount {
      std::string path;
      ~Unmount() {
        if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
      }
    } unmount;
    if (c.error != 0) {
      one.watched.FailAt(FileOperation::inodeFlags, 0, c.error);
    } else if (::geteuid() != 0) {
      std::printf("skipped %s: mounting a ramfs needs root\n", c.what);
      continue;
    } else if (::mount("vantorel-test", one.d.path().c_str(), "ramfs", MS_NOSUID | MS_NODEV,
                       nullptr) != 0) {
      std::printf("skipped %s: mounting a ramfs was refused: %s\n", c.what, std::strerror(errno));
      continue;
    } else {
      unmount.path = one.d.path();
      one.d.Write(configFileName, example);
      ASSERT_NE(FlagsOf(one.d.PathOf(configFileName)).error, 0);
    }
    const SaveFileResult result = SaveConfigFile(one.watched, config);
    EXPECT_EQ(SaveFileNotes(result), c.notes);
    EXPECT_EQ(one.watched.Count(FileOperation::setInodeFlags), 0);
    EXPECT_EQ(one.d.Read(configFileName), ConfigFileText(config));
    EXPECT_EQ(one.d.Read(backupFileName), example);
  }
}

// On a file system that keeps them (here ext4), the new "QKT.CNF" and a backup copy have the
// old file's nodump, noatime and sync, whether it is replaced or written in place; a flag that
// the directory gives new files and the old file lacks is not added.
TEST_F(SaveGuardTest, InodeFlagsAreKeptOnTheDisk) {
  constexpr unsigned watched = noDumpFlag | noAccessTimeFlag | synchronousFlag;
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&, FaultFileSystem&)> prepare;
    bool inPlace;
    bool backupLinked;
  };
  const Case cases[] = {
      {"replaced, the backup a second name", [](const TempDirectory&, FaultFileSystem&) {}, false,
       true},
      {"replaced, the backup a copy",
       [](const TempDirectory& d, FaultFileSystem&) {
         ASSERT_EQ(::link(d.PathOf(configFileName).c_str(), d.PathOf("other").c_str()), 0);
       },
       false, false},
      {"written in place, the backup a copy",
       [](const TempDirectory&, FaultFileSystem& f) {
         f.FailAt(FileOperation::createAnonymous, 1, EACCES);
       },
       true, false},
      {"a flag of the directory's that the old file lacks",
       [](const TempDirectory& d, FaultFileSystem&) {
         ASSERT_EQ(ChangeFlags(d.path(), noAccessTimeFlag), 0);
         ASSERT_EQ(ChangeFlags(d.PathOf(configFileName), 0, noAccessTimeFlag | synchronousFlag), 0);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseDirectory one;
    const TempDirectory& d = one.d;
    const std::string path = d.PathOf(configFileName);
    if (const int error = ChangeFlags(path, watched); error != 0) {
      GTEST_SKIP() << "skipped: this file system takes no nodump, noatime and sync: "
                   << std::strerror(error);
    }
    c.prepare(d, one.watched);
    const unsigned before = FlagsOf(path).flags & watched;
    ASSERT_NE(before & noDumpFlag, 0u);
    const ino_t inode = StatOf(path).st_ino;

    const SaveFileResult result = SaveConfigFile(one.watched, config);
    const bool secondName = !c.inPlace && !c.backupLinked;  // the link that makes the copy
    EXPECT_EQ(SaveFileNotes(result), secondName ? otherName : Names{});
    EXPECT_EQ(result.writtenInPlace, c.inPlace);
    EXPECT_EQ(StatOf(path).st_ino == inode, c.inPlace);
    EXPECT_EQ(d.Read(configFileName), ConfigFileText(config));
    EXPECT_EQ(FlagsOf(path).flags & watched, before);
    EXPECT_EQ(d.Read(backupFileName), example);
    EXPECT_EQ(StatOf(d.PathOf(backupFileName)).st_ino == inode, c.backupLinked);
    EXPECT_EQ(FlagsOf(d.PathOf(backupFileName)).flags & watched, before);
  }
}

// An immutable or append-only "QKT.CNF" cannot be replaced or written over: the save fails as
// for any refusal of the rename or the write, and the old file, its bytes and its flags stay
// as they were, with no temporary file left and no backup.
TEST_F(SaveGuardTest, AnImmutableOrAppendOnlyFileIsLeftAsItWas) {
  struct Case {
    const char* what;
    unsigned flag;
    Failure failure;
  };
  const Case cases[] = {
      {"immutable", immutableFlag, {FailureCode::pathFileAccessError, 2590}},
      {"append-only", appendOnlyFlag, {FailureCode::pathFileAccessError, 2120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseDirectory one;
    const TempDirectory& d = one.d;
    const std::string path = d.PathOf(configFileName);
    if (const int error = ChangeFlags(path, c.flag | noDumpFlag); error != 0) {
      GTEST_SKIP() << "skipped: the file cannot be made " << c.what
                   << " here: " << std::strerror(error);
    }
    const unsigned flags = FlagsOf(path).flags;
    const ino_t inode = StatOf(path).st_ino;
    EXPECT_EQ(testing::FailureOf([&] { SaveConfigFile(one.posix, config); }), c.failure);
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(d.Read(configFileName), example);
    EXPECT_EQ(FlagsOf(path).flags, flags);
    // The backup copy made first goes with the failed save, which it could not if it had taken
    // the flag that keeps a file from being removed.
    EXPECT_EQ(d.Names(), Names{"QKT.CNF"});
  }
}

}  // namespace
}  // namespace vantorel
