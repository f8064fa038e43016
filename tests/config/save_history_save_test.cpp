// The history as a save keeps it on the real file system, in process: the file found compared
// with the newest version by every byte, however much of it the load kept, and each version
// given the owner, group and bits of the file, however it was made.

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/save_history.h"
#include "tests/config/config_test_support.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;

constexpr const char* folder = ".QKT.CNF.history";

// A version of `bytes` as an earlier save left it.
void PlantVersion(const TempDirectory& directory, unsigned long number, const std::string& bytes) {
  Version version;
  version.number = number;
  version.time = 1767578737;
  version.how = VersionKind::set;
  version.who = Operator{"ann", "", "planning-1"};
  version.bytes = bytes;
  if (!directory.Exists(folder)) {
    ASSERT_EQ(::mkdir(directory.PathOf(folder).c_str(), 0700), 0);
  }
  directory.Write(std::string(folder) + "/" + std::to_string(number), VersionFileText(version));
}

VersionOrigin SetOrigin() {
  VersionOrigin origin;
  origin.how = VersionKind::set;
  origin.who = Operator{"bob", "", "planning-2"};
  origin.time = 1767600000;
  return origin;
}

// The example with blanks before its top end frequency, `blanks` of them, and that frequency: a
// file that loads as the example does, of which the load keeps only the first bytes where it is
// long.
std::string Padded(std::size_t blanks, const std::string& topEnd = "550") {
  const std::string example = testing::ExampleConfig();
  const std::size_t secondLine = example.find('\n') + 1;
  const std::size_t end = example.find('\r', secondLine);
  return example.substr(0, secondLine) + std::string(blanks, ' ') + topEnd + example.substr(end);
}

// The file on disk against the newest version: the same bytes, or bytes that differ within what
// the load keeps of the file or only beyond it. Only where they differ is the file recorded, as
// found, with its every byte and its own modification time.
TEST(SaveHistorySaveTest, TheFileIsFoundWhereAnyOfItsBytesDiffersFromTheNewestVersion) {
  const std::size_t longer = LoadedFile::keptBytes + 4096;
  using Changes = std::vector<SettingChange>;
  const Changes changed{{"topEndFrequency", std::string("550"), "500"}};
  struct Case {
    const char* name;
    std::string newest;
    std::string file;
    Changes changes;  // of the file found
  };
  const Case cases[] = {
      {"the same, kept whole", Padded(10), Padded(10), {}},
      {"the same, kept in part", Padded(longer), Padded(longer), {}},
      {"another within what is kept", Padded(10), Padded(10, "500"), changed},
      {"another only beyond what is kept", Padded(longer), Padded(longer, "500"), changed},
      {"longer than what is kept, which the newest holds",
       Padded(longer).substr(0, LoadedFile::keptBytes),
       Padded(longer),
       {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TempDirectory directory;
    PlantVersion(directory, 1, each.newest);
    directory.Write(configFileName, each.file);
    const utimbuf time{981173106, 981173106};
    ASSERT_EQ(::utime(directory.PathOf(configFileName).c_str(), &time), 0);
    PosixFileSystem files{directory.path()};
    const LoadedConfig loaded = LoadConfigFile(files);
    SystemConfig next = loaded.config;
    next.topEndFrequency = 600;
    const SaveFileResult saved =
        SaveWithHistory(files, next, loaded.file, SetOrigin(), &loaded.config);
    EXPECT_EQ(saved.historyNotKept, "");

    const HistoryRead read = ReadHistory(files);
    EXPECT_EQ(read.error, "");
    EXPECT_TRUE(read.passedOver.empty());
    const bool found = each.file != each.newest;
    ASSERT_EQ(read.versions.size(), found ? 3u : 2u);
    EXPECT_EQ(read.versions[0].how, VersionKind::set);
    EXPECT_EQ(read.versions[0].bytes, directory.Read(configFileName));
    if (!found) continue;
    const Version& recorded = read.versions[1];
    EXPECT_EQ(recorded.number, 2u);
    EXPECT_EQ(recorded.how, VersionKind::found);
    EXPECT_EQ(recorded.time, 981173106);
    EXPECT_FALSE(recorded.who.has_value());
    EXPECT_EQ(recorded.bytes, each.file);
    EXPECT_EQ(recorded.changes, each.changes);
  }
}

// Each version has the file's owner, group and bits (less execution), whatever this user's own
// are and whatever the umask took from what it was made with; the folder the same, searchable
// where readable.
TEST(SaveHistorySaveTest, EveryVersionHasTheOwnerGroupAndBitsOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to give a file another owner";
  struct Case {
    unsigned owner;
    unsigned group;
    unsigned bits;
    unsigned umask;
  };
  const unsigned other = 65534;
  const Case cases[] = {
      {0, 0, 0644, 022},     {0, 0, 0640, 022},         {0, 0, 0600, 022},
      {0, 0, 0664, 077},     {other, other, 0644, 022}, {other, other, 0640, 022},
      {other, 0, 0604, 022}, {0, other, 0660, 027},     {other, other, 0666, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::Message() << each.owner << ":" << each.group << " " << std::oct
                                      << each.bits << " umask " << each.umask);
    TempDirectory directory;
    directory.Write(configFileName, testing::ExampleConfig());
    const std::string file = directory.PathOf(configFileName);
    ASSERT_EQ(::chown(file.c_str(), each.owner, each.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), each.bits), 0);
    const mode_t umask = ::umask(each.umask);
    PosixFileSystem files{directory.path()};
    for (const float frequency : {600.0f, 650.0f}) {
      const LoadedConfig loaded = LoadConfigFile(files);
      SystemConfig next = loaded.config;
      next.topEndFrequency = frequency;
      EXPECT_EQ(
          SaveWithHistory(files, next, loaded.file, SetOrigin(), &loaded.config).historyNotKept,
          "");
    }
    ::umask(umask);
    struct stat saved {};
    ASSERT_EQ(::stat(file.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, each.bits);
    for (const char* name : {"", "/1", "/2", "/3"}) {
      SCOPED_TRACE(name);
      struct stat version {};
      ASSERT_EQ(::lstat(directory.PathOf(std::string(folder) + name).c_str(), &version), 0);
      EXPECT_EQ(version.st_uid, each.owner);
      EXPECT_EQ(version.st_gid, each.group);
      const unsigned bits = each.bits & 0666;
      EXPECT_EQ(version.st_mode & 07777,
                *name == '\0' ? 0700 | (bits & 066) | ((bits & 044) >> 2) : bits);
    }
  }
}

}  // namespace
}  // namespace vantorel
