// The links that a run which writes follows from "QKT.CNF", on the real file system with links of
// other users (made by root, who may give a link any owner): the way walked as the system walks
// it, the first link refused named; the save that refuses it and changes nothing; the backup of a
// file in another directory, which lays nothing open; and the removal of stale temporaries, which
// goes no further than a save would.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/link_rule.h"
#include "config/save_file.h"
#include "storage/directory_lock.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Names = std::vector<std::string>;

constexpr unsigned operatorId = 1000;
constexpr unsigned otherId = 65534;
constexpr unsigned rootId = 0;
constexpr const char* oldFile = "\"OLD\"\r\n450\r\n\"Conf. on 01-02-1990 for OLD\"\r\n";

// A directory in which links and files are made with chosen owners.
class Place {
 public:
  std::string PathOf(const std::string& name) const { return directory.PathOf(name); }
  void Directory(const std::string& name, unsigned owner = rootId, unsigned bits = 0755) const {
    ASSERT_EQ(::mkdir(PathOf(name).c_str(), bits), 0) << name;
    ASSERT_EQ(::lchown(PathOf(name).c_str(), owner, owner), 0) << name;
  }
  void File(const std::string& name, unsigned owner = rootId, unsigned bits = 0644) const {
    directory.Write(name, oldFile);
    ASSERT_EQ(::chmod(PathOf(name).c_str(), bits), 0) << name;
    ASSERT_EQ(::lchown(PathOf(name).c_str(), owner, owner), 0) << name;
  }
  void Link(const std::string& name, const std::string& text, unsigned owner) const {
    ASSERT_EQ(::symlink(text.c_str(), PathOf(name).c_str()), 0) << name;
    ASSERT_EQ(::lchown(PathOf(name).c_str(), owner, owner), 0) << name;
  }
  // The device and inode that the system finds at the end of `name`'s links.
  std::optional<std::pair<dev_t, ino_t>> Found(const std::string& name) const {
    struct stat status {};
    if (::stat(PathOf(name).c_str(), &status) != 0) return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
  }

  TempDirectory directory;
};

class LinkRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to give links other owners";
  }
};

TEST_F(LinkRuleTest, TheWayIsWalkedAsTheSystemWalksItAndTheFirstLinkRefusedIsNamed) {
  struct Case {
    const char* what;
    std::function<void(const Place&)> make;
    unsigned runFor;
    std::string refused;  // the link named, empty where none is refused
    std::string name;     // where the way ends
    int error = 0;
  };
  const std::vector<Case> cases{
      {"no link", [](const Place& p) { p.File(configFileName); }, operatorId, "", configFileName},
      {"no file", [](const Place&) {}, operatorId, "", configFileName},
      {"a directory", [](const Place& p) { p.Directory(configFileName); }, operatorId, "",
       configFileName},
      {"a link of the run's own user to root's file",
       [](const Place& p) {
         p.Directory("sub");
         p.File("sub/QKT.CNF");
         p.Link(configFileName, "sub/QKT.CNF", operatorId);
       },
       operatorId, "", "sub/QKT.CNF"},
      {"a link of root to another user's file",
       [](const Place& p) {
         p.File("target", otherId);
         p.Link(configFileName, "target", rootId);
       },
       operatorId, "", "target"},
      {"a link of the file's owner",
       [](const Place& p) {
         p.File("target", otherId);
         p.Link(configFileName, "target", otherId);
       },
       operatorId, "", "target"},
      {"another user's link to root's file",
       [](const Place& p) {
         p.File("target");
         p.Link(configFileName, "target", otherId);
       },
       operatorId, configFileName, "target"},
      {"another user's link to root's file, the run root's",
       [](const Place& p) {
         p.File("target");
         p.Link(configFileName, "target", otherId);
       },
       rootId, configFileName, "target"},
      {"another user's link at the second step of the way",
       [](const Place& p) {
         p.File("target");
         p.Link("step", "target", otherId);
         p.Link(configFileName, "step", operatorId);
       },
       operatorId, "step", "target"},
      {"another user's link as a directory in a link's text",
       [](const Place& p) {
         p.Directory("secret", rootId, 0700);
         p.File("secret/QKT.CNF");
         p.Link("shared", "secret", otherId);
         p.Link(configFileName, "shared/QKT.CNF", operatorId);
       },
       operatorId, "shared", "secret/QKT.CNF"},
      {"another user's link to no file",
       [](const Place& p) { p.Link(configFileName, "gone", otherId); }, operatorId, configFileName,
       "gone"},
      {"root's link with a second name, which anyone may have given it",
       [](const Place& p) {
         p.File("target");
         p.Link("first", "target", rootId);
         ASSERT_EQ(::linkat(AT_FDCWD, p.PathOf("first").c_str(), AT_FDCWD,
                            p.PathOf(configFileName).c_str(), 0),
                   0);
       },
       rootId, configFileName, "target"},
      {"'..' after a link to a directory, taken where the link leads",
       [](const Place& p) {
         p.Directory("a");
         p.Directory("a/b");
         p.Directory("a/x");
         p.File("a/x/QKT.CNF");
         p.Link("down", "a/b", rootId);
         p.Link(configFileName, "down/../x/QKT.CNF", operatorId);
       },
       operatorId, "", "a/x/QKT.CNF"},
      {"a link to a directory that ends in '/', then '.'",
       [](const Place& p) {
         p.Directory("d");
         p.File("d/QKT.CNF");
         p.Link("dl", "d/", rootId);
         p.Link(configFileName, "dl/./QKT.CNF", rootId);
       },
       operatorId, "", "d/QKT.CNF"},
      {"links that go round",
       [](const Place& p) {
         p.Link("round", configFileName, rootId);
         p.Link(configFileName, "round", rootId);
       },
       operatorId, "", configFileName, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place place;
    c.make(place);
    PosixFileSystem files(place.directory.path());
    const WayToWrite way = FollowLinksToWrite(files, configFileName, c.runFor);
    EXPECT_EQ(way.resolved.error, c.error);
    EXPECT_EQ(way.resolved.name, c.name);
    EXPECT_EQ(way.refused ? way.refused->link : "", c.refused);
    if (way.refused) {
      EXPECT_EQ(way.refused->leadsTo, c.name);
    }
    // The file at the end is the one the system finds.
    const auto found = place.Found(configFileName);
    ASSERT_EQ(way.resolved.status.has_value(), found.has_value());
    if (found) {
      EXPECT_EQ(way.resolved.status->device, found->first);
      EXPECT_EQ(way.resolved.status->inode, found->second);
    }
    // Walked from what FollowLinks found (as the lock finds it), the way is the same: only a
    // name that crossed no link is spared the walk.
    const WayToWrite known =
        FollowLinksToWrite(files, configFileName, c.runFor, FollowLinks(files, configFileName));
    EXPECT_EQ(known.resolved.name, way.resolved.name);
    EXPECT_EQ(known.resolved.status, way.resolved.status);
    EXPECT_EQ(known.resolved.error, way.resolved.error);
    EXPECT_EQ(known.refused, way.refused);
  }
}

// The file that a run that writes reads from, opened by the rule: a link of another user to a
// file of a third is refused before anything is opened; the file is judged by what is open, so
// that a way changed between the walk and the open (the end, or a directory on the way, made a
// link of the other user's) is walked again and refused, and a named pipe that a link of root's
// leads to is no file to read.
TEST_F(LinkRuleTest, TheSourceOfARunThatWritesIsOpenedOnlyAtTheEndOfAWayItMayFollow) {
  struct Case {
    const char* what;
    std::function<void(const Place&)> make;
    std::string name;
    std::function<void(const Place&)> between;  // done as the file is opened, once
    std::string refused;                        // the link refused, empty where none is
    int error = 0;
  };
  const auto secret = [](const Place& p) {
    p.Directory("secret", rootId, 0700);
    p.File("secret/target", rootId, 0600);
  };
  const auto renamedLink = [](const std::string& name, const std::string& text) {
    return [name, text](const Place& p) {
      p.Link("planted", text, otherId);
      ASSERT_EQ(::rename(p.PathOf("planted").c_str(), p.PathOf(name).c_str()), 0);
    };
  };
  const std::vector<Case> cases{
      {"a file of root's", [](const Place& p) { p.File("source"); }, "source", {}, ""},
      {"another user's link to that user's file",
       [](const Place& p) {
         p.File("theirs", otherId);
         p.Link("source", "theirs", otherId);
       },
       "source",
       {},
       ""},
      {"another user's link to root's file",
       [&](const Place& p) {
         secret(p);
         p.Link("source", "secret/target", otherId);
       },
       "source",
       {},
       "source",
       EACCES},
      {"the file made another user's link as it is opened",
       [&](const Place& p) {
         secret(p);
         p.File("source", otherId);
       },
       "source", renamedLink("source", "secret/target"), "source", EACCES},
      {"a directory on the way made another user's link as the file is opened",
       [&](const Place& p) {
         secret(p);
         p.Directory("way", otherId);
         p.File("way/target", otherId);
       },
       "way/target",
       [&](const Place& p) {
         std::filesystem::remove_all(p.PathOf("way"));
         renamedLink("way", "secret")(p);
       },
       "way", EACCES},
      {"a named pipe through root's link",
       [](const Place& p) {
         ASSERT_EQ(::mkfifo(p.PathOf("pipe").c_str(), 0644), 0);
         p.Link("source", "pipe", rootId);
       },
       "source",
       {},
       "",
       EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place place;
    c.make(place);
    PosixFileSystem posix(place.directory.path());
    testing::FaultFileSystem files(posix);
    if (c.between) files.DoAt(testing::FileOperation::openForReading, 1, [&] { c.between(place); });
    const OpenedToWrite opened = OpenForReadingToWrite(files, c.name, operatorId);
    EXPECT_EQ(opened.opened.error, c.error);
    EXPECT_EQ(opened.refused ? opened.refused->link : "", c.refused);
    if (c.error != 0) {
      EXPECT_EQ(opened.opened.file, nullptr);
      continue;
    }
    ASSERT_NE(opened.opened.file, nullptr);
    char bytes[64];
    const std::size_t n = opened.opened.file->Read(bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, n), oldFile);
  }
}

TEST(LinkRuleTextTest, TheRefusalNamesTheLinkItsOwnerAndWhereItLeads) {
  const std::string rule =
      ": a run that writes follows only links owned by its own user, by root or by the file's "
      "owner";
  EXPECT_EQ(
      RefusedLinkText({"QKT.CNF", otherId, 1, "../secret/target", rootId}, "QKT.CNF", "QKT.CNF",
                      "../secret/target"),
      "QKT.CNF is a symbolic link of user 65534 to ../secret/target, a file of user 0" + rule);
  EXPECT_EQ(
      RefusedLinkText({"step", otherId, 1, "gone", std::nullopt}, "d/QKT.CNF", "d/step", "d/gone"),
      "d/QKT.CNF leads through d/step, a symbolic link of user 65534, to d/gone, where no "
      "file is" +
          rule);
  EXPECT_EQ(
      RefusedLinkText({"QKT.CNF", rootId, 2, "target", rootId}, "QKT.CNF", "QKT.CNF", "target"),
      "QKT.CNF is a symbolic link of user 0 with 2 names (hard links) to target, a file of "
      "user 0: a run that writes follows no link with more than one name, which anyone may "
      "have given it");
}

// Every name under `directory` (the directory itself too) with its bytes or link text, its
// inode, mode and modification time: what a run must leave as it was.
std::vector<std::string> Everything(const std::string& directory) {
  std::vector<std::string> lines;
  const std::function<void(const std::string&, const std::string&)> walk =
      [&](const std::string& path, const std::string& shown) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return;
        std::string line = shown + " " + std::to_string(status.st_ino) + " " +
                           std::to_string(status.st_mode) + " " +
                           std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode)) line += " " + testing::ReadFileBytes(path);
        lines.push_back(line);
        if (!S_ISDIR(status.st_mode)) return;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
          const std::string name = entry.path().filename().string();
          walk(path + "/" + name, shown + "/" + name);
        }
      };
  walk(directory, ".");
  return lines;
}

// The save through another user's link: refused with the link as the failure's path, before
// anything is made, read or replaced on either side of the link.
TEST_F(LinkRuleTest, ASaveThroughAnotherUsersLinkIsRefusedAndChangesNothing) {
  Place place;
  place.Directory("secret", rootId, 0700);
  place.File("secret/target", rootId, 0600);
  place.Link(configFileName, "secret/target", otherId);
  const std::vector<std::string> before = Everything(place.directory.path());
  PosixFileSystem files(place.directory.path());
  try {
    (void)SaveConfigFile(files, testing::ExampleRecord());
    ADD_FAILURE() << "the save went through the link";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, (Failure{FailureCode::pathFileAccessError, 2120}));
    EXPECT_EQ(failure.path, configFileName);
  }
  EXPECT_EQ(Everything(place.directory.path()), before);
}

// The first backup of a file that the link leads to in another directory is a copy of its bytes
// that only this user may read, never a second name here; in this directory, by whatever way, it
// is a second name as before.
TEST_F(LinkRuleTest, ABackupOfAFileInAnotherDirectoryIsACopyOnlyThisUserMayRead) {
  struct Case {
    const char* what;
    std::string text;  // of the link "QKT.CNF"
    std::string target;
    bool copy;
  };
  const std::vector<Case> cases{
      {"a file in a directory of its own", "private/QKT.CNF", "private/QKT.CNF", true},
      {"a file beside the link", "QKT2.CNF", "QKT2.CNF", false},
      {"a file beside the link, reached through the directory above", "private/../QKT2.CNF",
       "QKT2.CNF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place place;
    place.Directory("private", rootId, 0700);
    place.File(c.target, otherId, 0644);
    place.Link(configFileName, c.text, rootId);
    const struct stat old = [&] {
      struct stat status {};
      ::lstat(place.PathOf(c.target).c_str(), &status);
      return status;
    }();
    PosixFileSystem files(place.directory.path());
    const SaveFileResult result = SaveConfigFile(files, testing::ExampleRecord());
    struct stat backup {};
    ASSERT_EQ(::lstat(place.PathOf(backupFileName).c_str(), &backup), 0);
    EXPECT_TRUE(S_ISREG(backup.st_mode));
    EXPECT_EQ(place.directory.Read(backupFileName), oldFile);
    EXPECT_EQ(backup.st_ino == old.st_ino, !c.copy);
    EXPECT_EQ(result.backupPrivate, c.copy);
    if (c.copy) {
      EXPECT_EQ(backup.st_mode & 07777, 0600u);
      EXPECT_EQ(backup.st_uid, ::geteuid());
      EXPECT_EQ(backup.st_nlink, 1u);
      EXPECT_EQ(SaveFileNotes(result),
                Names{"'QKTCNF.BAK' is a copy that only its owner may read: 'QKT.CNF' leads into "
                      "another directory, whose permissions it does not share"});
    } else {
      EXPECT_EQ(SaveFileNotes(result), Names{});
    }
    // The new file keeps what the old one was, wherever it is.
    struct stat saved {};
    ASSERT_EQ(::lstat(place.PathOf(c.target).c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, otherId);
    EXPECT_EQ(saved.st_mode & 07777, 0644u);
  }
}

// Stale temporaries beside the file at the end of the link are removed only where a save would
// follow the link there.
TEST_F(LinkRuleTest, StaleTemporariesAreRemovedOnlyWhereASaveWouldFollowTheLink) {
  // Above the highest process number that Linux gives (2^22).
  const std::string stale = ".target.4194400.tmp";
  for (const unsigned owner : {rootId, otherId}) {
    SCOPED_TRACE(owner);
    Place place;
    place.Directory("elsewhere");
    place.File("elsewhere/target");
    place.File("elsewhere/" + stale);
    place.Link(configFileName, "elsewhere/target", owner);
    PosixFileSystem files(place.directory.path());
    DirectoryLock lock(files, configFileName);
    ASSERT_EQ(lock.Take(), std::nullopt);
    ASSERT_TRUE(lock.Holds(place.PathOf("elsewhere")) || lock.Holds("elsewhere"));
    RemoveStaleTemporaries(files, lock, files.ListDirectory(".").names);
    EXPECT_EQ(place.directory.Exists("elsewhere/" + stale), owner == otherId);
  }
}

}  // namespace
}  // namespace vantorel
