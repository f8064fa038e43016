// Saves that the file system refuses, through the whole program in a real terminal: a full disk
// and a read-only file system. Each ends with the failure report of the refused step, as the
// in-process run with the same refusal shows it, and leaves "QKT.CNF" exactly as it was, with no
// temporary file beside it. A directory the user may not write is no refusal where the file
// itself may be written: the save writes it in place.
//
// Mounting needs root, and so does running as another user; where the machine refuses either,
// the test is skipped and says why. Every mount is undone when its test ends, passed or not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "tests/config/config_test_support.h"
#include "tests/e2e/program_pane.h"

namespace vantorel::testing {
namespace {

constexpr const char* modeMenuPrompt = "Please select either 1 or 2 ?";
constexpr const char* menuModeSave = "2\r4\r";  // the category menu, then quit and write
constexpr int nobody = 65534;

// A tmpfs mounted for one test, unmounted (lazily, so a busy one goes too) when it goes.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& path, const std::string& options) : path_(path) {
    std::filesystem::create_directory(path);
    if (::mount("vantorel-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
      error_ = errno;
    }
  }
  ~TmpfsMount() {
    if (error_ == 0) ::umount2(path_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  int error() const { return error_; }

  bool RemountReadOnly() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   nullptr) == 0;
  }

 private:
  std::string path_;
  int error_ = 0;
};

// An ext2 image of 1 KiB blocks, loop-mounted for one test and unmounted when it goes; small
// blocks let a disk fill up part way through the file.
class Ext2Mount {
 public:
  Ext2Mount(const std::string& image, const std::string& path) : path_(path) {
    std::filesystem::create_directory(path);
    int status = 0;
    RunCommand({"truncate", "-s", "1M", image}, &status);
    if (status == 0) {
      RunCommand({"mke2fs", "-q", "-F", "-t", "ext2", "-b", "1024", "-m", "0", image}, &status);
    }
    if (status == 0) RunCommand({"mount", "-o", "loop", image, path}, &status);
    mounted_ = status == 0;
  }
  ~Ext2Mount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  Ext2Mount(const Ext2Mount&) = delete;
  Ext2Mount& operator=(const Ext2Mount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Writes `path` a block at a time until the disk is full.
void FillDisk(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string block(1024, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  ::fsync(fd);
  ::close(fd);
}

// A configuration with every list full and every number long: well over one block. Its key lines:
// the counts at their capacity, every number of an entry a third, the texts of the entries named
// by their list and number.
std::string FullConfig() {
  SystemConfig config = RecordOf({
      "systemFile=A SYSTEM FILE NAME OF SOME LENGTH",
      "topEndFrequency=550",
      "stampLine=Conf. on 03-07-1991 for A SYSTEM FILE NAME OF SOME LENGTH",
  });
  const std::string third = ShortestNumberText(1.0f / 3);
  ForEachKey([&](const ConfigKey& key) {
    const std::string line = KeyName(key) + "=";
    if (key.field->kind == FieldKind::count) {
      SetKeyLine(config, line + std::to_string(key.field->counted->capacity));
    } else if (key.list == nullptr) {
      return;  // the record's own fields are set above or stay 0
    } else if (HoldsNumber(*key.field)) {
      SetKeyLine(config, line + third);
    } else {
      const std::string_view list = key.list->name;
      const char* word = list == "ampModules" ? "MODULE "
                         : list == "stations" ? "STATION "
                         : list == "fwdEqs"   ? "EQUALIZER "
                                              : "BRIDGER ";
      SetKeyLine(config, line + word + std::to_string(key.entry));
    }
  });
  return ConfigFileText(config);
}

std::vector<std::string> TemporaryNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

class FileSystemFaultTest : public ::testing::Test, public ProgramPane {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: mounting and changing user need root";
  }

  std::string Work() const { return directory.PathOf("work"); }

  // Saves in menu mode in "work" and expects the report that the in-process run with `faults`
  // shows, whose first row is `report`.
  void ExpectRefusedSave(const std::function<void(FaultFileSystem&)>& faults,
                         const std::string& report, const std::string& prefix = "",
                         const std::string& config = ExampleConfig()) {
    ModelRun model = ModelRun::Of(config, menuModeSave, faults);
    ASSERT_EQ(model.status, ExitStatus::failureReported);
    ASSERT_EQ(model.screen.Rows()[0], report);

    Start("", {utf8Locale}, prefix, "work");
    ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
    Type(menuModeSave);
    EXPECT_EQ(Pane().WaitForExit(), 1) << Pane().Text();
    EXPECT_TRUE(ShowsAfterTheEnd(model.screen));
    ExpectSettingsRestored();
    EXPECT_EQ(ReadFileBytes(Work() + "/" + configFileName), config);
    EXPECT_EQ(TemporaryNames(Work()), std::vector<std::string>{});
  }
};

TEST_F(FileSystemFaultTest, AFullDiskFailsTheFirstLineWithCode61) {
  TmpfsMount disk(Work(), "size=64k,mode=0755");
  if (disk.error() != 0) GTEST_SKIP() << "skipped: tmpfs refused: " << std::strerror(disk.error());
  std::ofstream(Work() + "/" + configFileName, std::ios::binary) << ExampleConfig();
  {
    // Every page the disk has left goes to one file.
    std::ofstream filler(Work() + "/filler", std::ios::binary);
    std::string page(4096, 'x');
    while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
    }
  }
  ExpectRefusedSave([](FaultFileSystem& files) { files.FailAt(FileOperation::write, 0, ENOSPC); },
                    " 61           in line# 2130");
}

// A file size limit (RLIMIT_FSIZE, `ulimit -f`) of none: the system's signal for a write beyond
// it would end the run in the middle of the save, with the terminal left as the dialogue set it.
// The write fails instead and is reported as a full disk is.
TEST_F(FileSystemFaultTest, AFileSizeLimitFailsTheFirstLineWithCode61) {
  int status = 0;
  RunCommand({"prlimit", "--fsize=0:0", "true"}, &status);
  if (status != 0) GTEST_SKIP() << "skipped: prlimit cannot set a file size limit";
  std::filesystem::create_directory(Work());
  std::ofstream(Work() + "/" + configFileName, std::ios::binary) << ExampleConfig();
  ExpectRefusedSave([](FaultFileSystem& files) { files.FailAt(FileOperation::write, 0, EFBIG); },
                    " 61           in line# 2130", "prlimit --fsize=0:0");
}

// One block left: the lines that fit go to it, and the line that does not is the one reported.
TEST_F(FileSystemFaultTest, ADiskThatFillsPartWayFailsTheLineThatDoesNotFit) {
  Ext2Mount disk(directory.PathOf("disk.img"), Work());
  if (!disk.mounted()) GTEST_SKIP() << "skipped: cannot make or loop-mount an ext2 image";
  const std::string config = FullConfig();
  ASSERT_GT(config.size(), 2048u);
  std::ofstream(Work() + "/" + configFileName, std::ios::binary) << config;
  std::ofstream(Work() + "/spare", std::ios::binary) << std::string(1024, 's');
  FillDisk(Work() + "/filler");
  std::filesystem::remove(Work() + "/spare");  // exactly one free block

  // The new file goes in one write, which the disk refuses whole; then a line at a time, and
  // the first line that ends beyond the block fails.
  std::optional<std::string> saved = ModelRun::Of(config, menuModeSave).saved;
  ASSERT_TRUE(saved.has_value());
  int failingLine = 1;
  for (std::size_t end = 0; (end = saved->find("\r\n", end) + 2) <= 1024;) ++failingLine;
  ExpectRefusedSave(
      [&](FaultFileSystem& files) {
        files.FailAt(FileOperation::write, 1, ENOSPC);
        files.FailAt(FileOperation::write, 1 + failingLine, ENOSPC);
      },
      " 61           in line# 2240", "", config);
}

TEST_F(FileSystemFaultTest, AReadOnlyFileSystemFailsTheOpeningWithCode70) {
  TmpfsMount disk(Work(), "size=64k,mode=0755");
  if (disk.error() != 0) GTEST_SKIP() << "skipped: tmpfs refused: " << std::strerror(disk.error());
  std::ofstream(Work() + "/" + configFileName, std::ios::binary) << ExampleConfig();
  if (!disk.RemountReadOnly()) GTEST_SKIP() << "skipped: remount read-only refused";
  ExpectRefusedSave(
      [](FaultFileSystem& files) {
        files.FailAt(FileOperation::link, 1, EROFS);
        files.FailAt(FileOperation::checkWritable, 1, EROFS);
      },
      " 70           in line# 2120");
}

// The user may write "QKT.CNF" but not the directory that holds it (mode 0555): no new file and
// no backup can be made there, so the file is written in place, as a save without a safer way
// does, and keeps its identity; the lost backup is told on standard error.
TEST_F(FileSystemFaultTest, ADirectoryTheUserMayNotWriteHasTheFileWrittenInPlace) {
  std::filesystem::create_directory(Work());
  std::string file = Work() + "/" + configFileName;
  std::ofstream(file, std::ios::binary) << ExampleConfig();
  if (::chmod(file.c_str(), 0666) != 0 || ::chmod(directory.path().c_str(), 0755) != 0 ||
      ::chmod(Work().c_str(), 0555) != 0) {
    GTEST_SKIP() << "skipped: cannot set the modes";
  }
  int status = 0;
  RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}, &status);
  if (status != 0) GTEST_SKIP() << "skipped: setpriv cannot run as user 65534";
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  ModelRun model = ModelRun::Of(ExampleConfig(), menuModeSave);
  ASSERT_EQ(model.status, ExitStatus::saved);
  Start("", {utf8Locale}, "setpriv --reuid=65534 --regid=65534 --clear-groups", "work");
  ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
  Type(menuModeSave);
  EXPECT_EQ(Pane().WaitForExit(), 0) << Pane().Text();
  // The dialogue's screen is gone; standard error tells that no backup could be kept.
  Screen shown = AfterTheSave();
  shown.PrintText("vantorel-config: no backup was kept: it could not be made: Permission denied");
  shown.EndLine();
  // Longer than a row: it goes on at the start of the next one, as the terminal wraps it.
  shown.Write(
      "vantorel-config: the history of saves was not kept: .QKT.CNF.history: Permission denied");
  shown.EndLine();
  EXPECT_TRUE(ShowsAfterTheEnd(shown));
  ExpectSettingsRestored();
  EXPECT_EQ(ReadFileBytes(file), model.saved);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_FALSE(std::filesystem::exists(Work() + "/" + backupFileName));
  EXPECT_EQ(TemporaryNames(Work()), std::vector<std::string>{});
  ::chmod(Work().c_str(), 0755);
}

}  // namespace
}  // namespace vantorel::testing
