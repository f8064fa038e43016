// The history never costs a save: whichever of its own steps fails (each call of the held
// directories, and of the version files made in them, failed in turn), the save completes, one
// line says that the history was not kept and why, no name is left that the history made for
// itself, whatever versions there are read whole, and the next save records its version as
// ever. What is checked is the outcome, not the order of the history's calls.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/save_file.h"
#include "config/save_history.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;
using Names = std::vector<std::string>;

constexpr const char* folder = ".QKT.CNF.history";

SystemConfig WithTopEnd(float frequency) {
  SystemConfig config = testing::ExampleRecord();
  config.topEndFrequency = frequency;
  return config;
}

VersionOrigin Origin(unsigned long keep) {
  VersionOrigin origin;
  origin.how = VersionKind::set;
  origin.who = Operator{"ann", "", "planning-1"};
  origin.time = 1767578737;
  origin.keep = keep;
  return origin;
}

// `config` saved over the file as a command saves it: loaded first, then saved with its history.
SaveFileResult SaveOver(FileSystem& files, const SystemConfig& config, unsigned long keep) {
  const LoadedConfig loaded = LoadConfigFile(files);
  return SaveWithHistory(files, config, loaded.file, Origin(keep), &loaded.config);
}

Names NamesIn(const std::string& directory) {
  Names names;
  if (!std::filesystem::is_directory(directory)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Where the save starts from.
struct Start {
  const char* what;
  // Makes the directory's files; the history there, where there is one, by saves without faults.
  void (*make)(TempDirectory&);
};

const Start starts[] = {
    {"the first save, which makes the folder",
     [](TempDirectory& d) { d.Write(configFileName, ConfigFileText(WithTopEnd(450))); }},
    {"a history of two, the file changed since by another program, two kept",
     [](TempDirectory& d) {
       d.Write(configFileName, ConfigFileText(WithTopEnd(450)));
       PosixFileSystem files(d.path());
       (void)SaveOver(files, WithTopEnd(500), 2);
       (void)SaveOver(files, WithTopEnd(510), 2);
       d.Write(configFileName, ConfigFileText(WithTopEnd(520)));
     }},
};

// The calls of the history's own, each failed at its first call and at every call. Without those
// that no history in a held directory can do without, failed at every call, the save's version
// cannot be recorded and the line is certain; the others (a read of a file or a status, which
// may be done otherwise, an owner that falls back to the group, a removal that the next save
// repeats) may leave the history going on, or not.
struct Step {
  FileOperation operation;
  bool lost;  // called by every save, and failed at every call, no version of the save is kept
};
const Step steps[] = {
    {FileOperation::openHeldDirectory, true},
    {FileOperation::heldOpenDirectory, true},
    {FileOperation::heldCreateExclusive, true},
    {FileOperation::heldWrite, true},
    {FileOperation::heldRenameNoReplace, true},
    {FileOperation::heldList, false},
    {FileOperation::heldReadFile, false},
    {FileOperation::heldStatusOf, false},
    {FileOperation::heldStatus, false},
    {FileOperation::heldMakeDirectory, false},
    {FileOperation::heldClose, false},
    {FileOperation::heldChangeOwner, false},
    {FileOperation::heldSetPermissionBits, false},
    {FileOperation::heldRemove, false},
    {FileOperation::heldSync, false},
    {FileOperation::heldTruncate, false},
};

TEST(HistoryFaultsTest, AFailingStepOfTheHistoryCostsNoSaveAndLeavesNoStrayName) {
  const std::string notKept = "the history of saves was not kept: ";
  const std::string why = std::string(": ") + std::strerror(EIO);
  int linesSeen = 0;
  for (const Start& start : starts) {
    for (const Step& step : steps) {
      for (const int occurrence : {0, 1}) {
        SCOPED_TRACE(std::string(start.what) + ", " + testing::OperationName(step.operation) +
                     (occurrence == 0 ? " every time" : " the first time"));
        TempDirectory d;
        start.make(d);
        const std::string backup =
            d.Exists(backupFileName) ? d.Read(backupFileName) : d.Read(configFileName);
        PosixFileSystem posix(d.path());
        FaultFileSystem files(posix);
        files.FailAt(step.operation, occurrence, EIO);

        SaveFileResult result;
        ASSERT_NO_THROW(result = SaveOver(files, WithTopEnd(600), 2));
        // The save is whole, with its first backup where there was none.
        EXPECT_EQ(d.Read(configFileName), ConfigFileText(WithTopEnd(600)));
        EXPECT_EQ(d.Read(backupFileName), backup);
        const std::vector<std::string> notes = SaveFileNotes(result);
        const bool failedAtAll = files.Count(step.operation) >= std::max(occurrence, 1);
        if (!failedAtAll) {
          EXPECT_EQ(notes, std::vector<std::string>{});
        }
        if (step.lost) {
          EXPECT_TRUE(failedAtAll);
          if (occurrence == 0) {
            EXPECT_FALSE(result.historyNotKept.empty());
          }
        }
        // One line at most, which says why: the name of the folder or of the file, and the
        // error.
        ASSERT_LE(notes.size(), 1u);
        if (!notes.empty()) {
          ++linesSeen;
          EXPECT_EQ(notes[0].rfind(notKept, 0), 0u) << notes[0];
          EXPECT_TRUE(notes[0].ends_with(why)) << notes[0];
          const std::string named = notes[0].substr(notKept.size());
          EXPECT_TRUE(named.starts_with(std::string(folder) + ":") ||
                      named.starts_with(std::string(configFileName) + ":") ||
                      named.starts_with(".:"))
              << notes[0];
        }
        // No name the history made for itself is left but its versions, which read whole.
        for (const std::string& name : NamesIn(d.path())) {
          EXPECT_TRUE(name == configFileName || name == backupFileName || name == folder) << name;
        }
        for (const std::string& name : NamesIn(d.PathOf(folder))) {
          EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
        }
        HistoryRead read = ReadHistory(posix);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.passedOver, std::vector<std::string>{});
        // Where it was kept, the newest version is the file saved.
        if (result.historyNotKept.empty()) {
          ASSERT_FALSE(read.versions.empty());
          EXPECT_EQ(read.versions.front().bytes, ConfigFileText(WithTopEnd(600)));
        }

        // The next save, without a fault, records its version after whatever the first left.
        const SaveFileResult next = SaveOver(posix, WithTopEnd(700), 2);
        EXPECT_EQ(SaveFileNotes(next), std::vector<std::string>{});
        read = ReadHistory(posix);
        EXPECT_EQ(read.passedOver, std::vector<std::string>{});
        ASSERT_FALSE(read.versions.empty());
        EXPECT_EQ(read.versions.front().bytes, ConfigFileText(WithTopEnd(700)));
        EXPECT_EQ(read.versions.front().how, VersionKind::set);
        for (const std::string& name : NamesIn(d.PathOf(folder))) {
          EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
        }
      }
    }
  }
  // The table reaches the history's steps: most of them fail it.
  EXPECT_GE(linesSeen, 10);
}

}  // namespace
}  // namespace vantorel
