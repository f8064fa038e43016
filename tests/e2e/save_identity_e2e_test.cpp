// Saves of the built program on the real file system where the file's identity is the point and
// only the whole program shows it: the umask it runs under, a write-protected file and a sticky
// directory as the system refuses them to another user, and a backup name taken by something
// that is no regular file, told on the error output. The program runs in its plain form, its
// keys on the standard input; runs as another user go through setpriv and are skipped with a
// message where the machine does not allow them. (A link, another owner and a long system file
// name are the save's own: tests/config/save_file_test.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

constexpr const char* saveAsLoaded = "2\n4\n";  // the category menu, then quit and write
constexpr const char* asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
constexpr unsigned nobody = 65534;

struct RunResult {
  int status = -1;
  std::string err;
};

class SaveIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(directory.path().c_str(), 0755);  // for runs as another user
    std::filesystem::create_directory(Work());
    ::chmod(Work().c_str(), 0755);
  }

  std::string Work() const { return directory.PathOf("work"); }
  std::string InWork(const std::string& name) const { return Work() + "/" + name; }
  void WriteFile(const std::string& path, const std::string& bytes, unsigned bits) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    ASSERT_EQ(::chmod(path.c_str(), bits), 0);
  }

  // Runs the program in "work" with the keys `input`, under `umask`, behind `prefix`.
  RunResult RunProgram(const std::string& input, const std::string& prefix = "", int mask = 022) {
    directory.Write("input", input);
    std::string command = "cd '" + Work() + "' && umask " + std::to_string(mask / 64) +
                          std::to_string(mask / 8 % 8) + std::to_string(mask % 8) + " && " +
                          prefix + " '" VANTOREL_PROGRAM "' <../input >/dev/null 2>../err";
    int status = std::system(command.c_str());
    RunResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = directory.Read("err");
    return run;
  }

  bool MayRunAsNobody() {
    return std::system((std::string(asNobody) + " true >/dev/null 2>&1").c_str()) == 0;
  }

  static struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
  }

  static std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool Saved(const std::string& bytes) {
    return bytes.find("\"Conf. on ") != std::string::npos && bytes != ExampleConfig();
  }

  TempDirectory directory;
};

TEST_F(SaveIdentityTest, ANewFileIsMadeWithTheUmask) {
  RunResult run = RunProgram("y\n2\n4\n", "", 077);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StatOf(InWork("QKT.CNF")).st_mode & 07777, 0600u);
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF"}));
  // The history is no wider than the file: its folder for the owner alone, its version too.
  EXPECT_EQ(StatOf(InWork(".QKT.CNF.history")).st_mode & 07777, 0700u);
  EXPECT_EQ(Names(InWork(".QKT.CNF.history")), std::vector<std::string>{"1"});
  EXPECT_EQ(StatOf(InWork(".QKT.CNF.history/1")).st_mode & 07777, 0600u);
}

// A write-protected "QKT.CNF" of the user's own, no backup yet: the old file becomes the backup
// and the new content a new file. With a backup already there the save is refused as before.
TEST_F(SaveIdentityTest, AWriteProtectedFileWithNoBackupYetBecomesTheBackup) {
  if (::geteuid() != 0 || !MayRunAsNobody()) {
    GTEST_SKIP() << "skipped: needs root and setpriv to run as user 65534";
  }
  ASSERT_EQ(::chown(Work().c_str(), nobody, nobody), 0);
  WriteFile(InWork("QKT.CNF"), ExampleConfig(), 0444);
  ASSERT_EQ(::chown(InWork("QKT.CNF").c_str(), nobody, nobody), 0);
  const ino_t oldInode = StatOf(InWork("QKT.CNF")).st_ino;
  RunResult run = RunProgram(saveAsLoaded, asNobody);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(InWork("QKTCNF.BAK")), ExampleConfig());
  EXPECT_EQ(StatOf(InWork("QKTCNF.BAK")).st_ino, oldInode);
  const std::string saved = ReadFileBytes(InWork("QKT.CNF"));
  EXPECT_TRUE(Saved(saved));
  EXPECT_EQ(StatOf(InWork("QKT.CNF")).st_mode & 07777, 0644u);
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));

  ASSERT_EQ(::chmod(InWork("QKT.CNF").c_str(), 0444), 0);
  run = RunProgram(saveAsLoaded, asNobody);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFileBytes(InWork("QKT.CNF")), saved);
  EXPECT_EQ(ReadFileBytes(InWork("QKTCNF.BAK")), ExampleConfig());
}

// A sticky directory that holds another user's writable "QKT.CNF": the rename over it is
// refused, so it is written in place; it stays that user's file, and the backup is a copy.
TEST_F(SaveIdentityTest, InAStickyDirectoryAnotherUsersFileIsWrittenInPlace) {
  if (::geteuid() != 0 || !MayRunAsNobody()) {
    GTEST_SKIP() << "skipped: needs root and setpriv to run as user 65534";
  }
  ASSERT_EQ(::chmod(Work().c_str(), 01777), 0);
  WriteFile(InWork("QKT.CNF"), ExampleConfig() + std::string(3000, ' '), 0666);
  const struct stat before = StatOf(InWork("QKT.CNF"));
  RunResult run = RunProgram(saveAsLoaded, asNobody);
  ASSERT_EQ(run.status, 0) << run.err;
  const struct stat after = StatOf(InWork("QKT.CNF"));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_LT(after.st_size, before.st_size);
  EXPECT_TRUE(Saved(ReadFileBytes(InWork("QKT.CNF"))));
  EXPECT_EQ(ReadFileBytes(InWork("QKTCNF.BAK")), ExampleConfig() + std::string(3000, ' '));
  EXPECT_NE(StatOf(InWork("QKTCNF.BAK")).st_ino, before.st_ino);
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
  // The history could not be given root's group: the group gets no bits of it.
  EXPECT_EQ(StatOf(InWork(".QKT.CNF.history")).st_mode & 07777, 0707u);
}

TEST_F(SaveIdentityTest, ABackupNameThatIsNoRegularFileIsToldOnTheErrorOutput) {
  WriteFile(InWork("QKT.CNF"), ExampleConfig(), 0644);
  std::filesystem::create_directory(InWork("QKTCNF.BAK"));
  RunResult run = RunProgram(saveAsLoaded);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "vantorel-config: no backup was kept: 'QKTCNF.BAK' is not a regular file\n");
  EXPECT_TRUE(Saved(ReadFileBytes(InWork("QKT.CNF"))));

  std::filesystem::remove(InWork("QKTCNF.BAK"));  // a backup that can be made: nothing to tell
  run = RunProgram(saveAsLoaded);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace vantorel::testing
