// The save survives being killed at any point: the built program runs under ptrace and is killed
// with SIGKILL on entering its N-th system call, for every N from just before the save begins to
// the end of the run. "QKT.CNF" is then always the old content or the new one, whole, and the
// next run loads it, saves again and removes whatever temporary file the killed run left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

// Menu mode: a new system file name in category 1, then quit and write.
constexpr const char* changeAndSave = "2\n1\nNEWNAME\n\n\n\n\n\n4\n";
constexpr const char* saveAsLoaded = "2\n4\n";

struct TracedRun {
  bool traced = false;          // false where this machine does not allow ptrace
  int systemCalls = 0;          // entered before the end (or the kill)
  int firstLink = -1;           // the number of the first link(2): the save's first step
  std::optional<int> exitCode;  // when the program ended by itself
};

bool IsLink(long number) {
#ifdef SYS_link
  if (number == SYS_link) return true;
#endif
  return number == SYS_linkat;
}

// Runs the program in `directory` with `input` as its standard input (so in the plain form)
// under ptrace, and kills it on entering system call number `killAt` when given (counted from 1
// after the exec).
TracedRun RunTraced(const TempDirectory& directory, const std::string& input,
                    std::optional<int> killAt) {
  directory.Write("input", input);
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    if (chdir(directory.path().c_str()) != 0) _exit(126);
    if (!freopen("input", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
        !freopen("/dev/null", "w", stderr)) {
      _exit(126);
    }
    // LeakSanitizer traces the process itself at its end, which a traced process cannot.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);
    execl(VANTOREL_PROGRAM, VANTOREL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  TracedRun run;
  int status = 0;
  waitpid(child, &status, 0);  // the SIGSTOP before the exec
  if (!WIFSTOPPED(status)) return run;
  run.traced = true;
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);

  bool execed = false;
  for (;;) {
    if (waitpid(child, &status, 0) < 0) std::abort();
    if (WIFEXITED(status)) {
      run.exitCode = WEXITSTATUS(status);
      return run;
    }
    if (WIFSIGNALED(status)) return run;
    int signo = WSTOPSIG(status);
    int inject = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      execed = true;
    } else if (signo == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        ++run.systemCalls;
        if (run.firstLink < 0 && IsLink(static_cast<long>(info.entry.nr))) {
          run.firstLink = run.systemCalls;
        }
        if (killAt && run.systemCalls == *killAt) {
          kill(child, SIGKILL);
          waitpid(child, &status, 0);
          return run;
        }
      }
    } else if (signo != SIGTRAP && signo != SIGSTOP) {
      inject = signo;
    }
    ptrace(execed ? PTRACE_SYSCALL : PTRACE_CONT, child, nullptr, inject);
  }
}

// Runs the program untraced on `input`; its exit status.
int RunPlain(const TempDirectory& directory, const std::string& input) {
  directory.Write("input", input);
  std::string command =
      "cd '" + directory.path() + "' && '" VANTOREL_PROGRAM "' <input >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ResetDirectory(const TempDirectory& directory, const std::string& config) {
  for (const std::string& name : directory.Names())
    std::filesystem::remove_all(directory.PathOf(name));
  directory.Write("QKT.CNF", config);
}

std::vector<std::string> TemporaryNames(const TempDirectory& directory) {
  std::vector<std::string> names;
  for (const std::string& name : directory.Names()) {
    if (name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// The files a kill is measured against: the example as it was, the file the whole run saves,
// and what saving the old file unchanged gives.
struct SaveOutcomes {
  std::string old;
  std::string changed;
  std::string oldSavedAgain;
};

// The check after one kill: "QKT.CNF" is there, the old content or the new one, whole; a backup
// holds the old file; the next run loads what is there and saves it, beside any temporary file
// left over. Sets `keptOld` to whether the old content was left.
void ExpectOldOrNewFileAfterTheKill(const TempDirectory& directory, const SaveOutcomes& files,
                                    bool& keptOld) {
  ASSERT_TRUE(directory.Exists("QKT.CNF")) << "no QKT.CNF after the kill";
  const std::string left = directory.Read("QKT.CNF");
  ASSERT_TRUE(left == files.old || left == files.changed) << left;
  keptOld = left == files.old;
  if (directory.Exists("QKTCNF.BAK")) {
    EXPECT_EQ(directory.Read("QKTCNF.BAK"), files.old);
  }

  // The file being made has no name until it is complete: a kill leaves at most the one named
  // just before its rename. The next run loads what is there, saves it, and clears what the
  // killed run left: only the file and its backup stay.
  EXPECT_LE(TemporaryNames(directory).size(), 1u);
  ASSERT_EQ(RunPlain(directory, saveAsLoaded), 0);
  EXPECT_EQ(directory.Read("QKT.CNF"), keptOld ? files.oldSavedAgain : files.changed);
  EXPECT_EQ(directory.Names(),
            (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK", "input"}));
  // The history lists only what the file held: every version whole, and one of the three.
  for (const auto& entry :
       std::filesystem::directory_iterator(directory.PathOf(".QKT.CNF.history"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t start = text.find("\n\n");
    ASSERT_NE(start, std::string::npos) << name;
    const std::string bytes = text.substr(start + 2);
    EXPECT_TRUE(bytes == files.old || bytes == files.changed || bytes == files.oldSavedAgain)
        << name << ": " << bytes;
  }
}

// The kill points are dealt out over the slices, which run as tests of their own, side by side.
constexpr int sliceCount = 8;

class SaveCrashSlice : public ::testing::TestWithParam<int> {};

// Slice n takes the kill points n, n + sliceCount, ... counted from just before the save's first
// step, up to the run's last system call. The first point must keep the old file and the last
// leave the new one: the kills reach into the save and past its last step.
TEST_P(SaveCrashSlice, KilledAtEverySystemCallOfTheSaveLeavesTheOldOrTheNewFileWhole) {
  TempDirectory directory;
  SaveOutcomes files;
  files.old = ExampleConfig();

  // The run as it goes when nothing stops it, and what re-saving either file gives.
  ResetDirectory(directory, files.old);
  TracedRun whole = RunTraced(directory, changeAndSave, std::nullopt);
  if (!whole.traced) GTEST_SKIP() << "skipped: this machine does not allow ptrace";
  if (whole.systemCalls == 0) GTEST_SKIP() << "skipped: the kernel tells a tracer no system calls";
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_GT(whole.firstLink, 0) << "no link(2) in the save";
  files.changed = directory.Read("QKT.CNF");
  ASSERT_NE(files.changed.find("NEWNAME"), std::string::npos);
  ResetDirectory(directory, files.old);
  ASSERT_EQ(RunPlain(directory, saveAsLoaded), 0);
  files.oldSavedAgain = directory.Read("QKT.CNF");

  const int first = whole.firstLink - 1;
  int points = 0;
  for (int killAt = first + GetParam(); killAt <= whole.systemCalls; killAt += sliceCount) {
    SCOPED_TRACE("killed on entering system call " + std::to_string(killAt) + " of " +
                 std::to_string(whole.systemCalls));
    ResetDirectory(directory, files.old);
    TracedRun killed = RunTraced(directory, changeAndSave, killAt);
    ASSERT_FALSE(killed.exitCode.has_value()) << "ended before the kill";
    bool keptOld = false;
    ExpectOldOrNewFileAfterTheKill(directory, files, keptOld);
    if (::testing::Test::HasFatalFailure()) return;
    if (killAt == first) {
      EXPECT_TRUE(keptOld) << "a kill before the save changed QKT.CNF";
    }
    if (killAt == whole.systemCalls) {
      EXPECT_FALSE(keptOld) << "the last kill kept the old file";
    }
    ++points;
  }
  RecordProperty("kill_points", whole.systemCalls - first + 1);
  RecordProperty("kill_points_of_this_slice", points);
}

INSTANTIATE_TEST_SUITE_P(Slices, SaveCrashSlice, ::testing::Range(0, sliceCount),
                         [](const ::testing::TestParamInfo<int>& instance) {
                           return std::to_string(instance.param + 1) + "Of" +
                                  std::to_string(sliceCount);
                         });

// Killed just after the first save gave the old file its backup name, the run leaves both names
// on one file. A later save that must write the file over in place, by its owner in a directory
// that the owner may not write, can make no copy of the backup: it refuses and changes nothing,
// so that the backup keeps the first old file.
TEST(SaveCrash, KilledAfterTheBackupLinkTheBackupIsNeverWrittenOver) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: another owner needs root";
  TempDirectory directory;
  chmod(directory.path().c_str(), 0755);
  ResetDirectory(directory, ExampleConfig());
  TracedRun whole = RunTraced(directory, changeAndSave, std::nullopt);
  if (!whole.traced || whole.systemCalls == 0) GTEST_SKIP() << "skipped: no ptrace here";
  ASSERT_GT(whole.firstLink, 0);
  ResetDirectory(directory, ExampleConfig());
  TracedRun killed = RunTraced(directory, changeAndSave, whole.firstLink + 1);
  ASSERT_FALSE(killed.exitCode.has_value());
  struct stat file {};
  struct stat backup {};
  ASSERT_EQ(stat(directory.PathOf("QKT.CNF").c_str(), &file), 0);
  ASSERT_EQ(stat(directory.PathOf("QKTCNF.BAK").c_str(), &backup), 0);
  ASSERT_EQ(file.st_ino, backup.st_ino) << "the kill came before the link";
  ASSERT_EQ(chown(directory.PathOf("QKT.CNF").c_str(), 65534, 65534), 0);

  const std::string command = "cd '" + directory.path() +
                              "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              VANTOREL_PROGRAM "' --set topEndFrequency=560 2>stderr";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126) {
    GTEST_SKIP() << "skipped: setpriv cannot run the program as user 65534 here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(directory.Read("stderr").find("QKT.CNF: failure 75 in line# 2120"), std::string::npos)
      << directory.Read("stderr");
  EXPECT_EQ(directory.Read("QKT.CNF"), ExampleConfig());
  EXPECT_EQ(directory.Read("QKTCNF.BAK"), ExampleConfig());
}

// A temporary left under the next run's own name, as after a kill by a process that had the
// same id: a file is removed as stale once the run holds the lock, whatever its number says;
// anything else under the name is left alone, and nothing outside is written.
TEST(SaveCrash, AStaleTemporaryUnderTheNextRunsNameIsRemovedOrPassedOver) {
  enum class Stale { file, symbolicLink, directory };
  for (Stale kind : {Stale::file, Stale::symbolicLink, Stale::directory}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDirectory directory;
    TempDirectory outside;
    outside.Write("victim", "must stay");
    directory.Write("QKT.CNF", ExampleConfig());
    directory.Write("input", saveAsLoaded);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The program keeps this process's id across the exec, so the stale name is its own.
      if (chdir(directory.path().c_str()) != 0) _exit(126);
      std::string stale = ".QKT.CNF." + std::to_string(getpid()) + ".tmp";
      bool made = false;
      switch (kind) {
        case Stale::file:
          made = static_cast<bool>(std::ofstream(stale) << "\"HALF");
          break;
        case Stale::symbolicLink:
          made = symlink(outside.PathOf("victim").c_str(), stale.c_str()) == 0;
          break;
        case Stale::directory:
          made = mkdir(stale.c_str(), 0755) == 0;
          break;
      }
      if (!made || !freopen("input", "r", stdin) || !freopen("/dev/null", "w", stdout)) _exit(126);
      execl(VANTOREL_PROGRAM, VANTOREL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(directory.Read("QKT.CNF").find("\"Conf. on "), std::string::npos);
    EXPECT_EQ(outside.Read("victim"), "must stay");
    std::string stale = ".QKT.CNF." + std::to_string(child) + ".tmp";
    EXPECT_EQ(TemporaryNames(directory),
              kind == Stale::file ? std::vector<std::string>{} : std::vector<std::string>{stale});
  }
}

}  // namespace
}  // namespace vantorel::testing
