#pragma once
// A program on a pseudo-terminal of 80x25, driven like an operator at a terminal: the benchmark
// is the terminal, reads every byte the program writes, waits for texts to appear and types
// keys. Shared by the whole-program benchmarks, together with the median of alternated pairs
// that each of them reports against its baseline.

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vantorel::bench {

using Clock = std::chrono::steady_clock;

inline constexpr const char* changePromptText = "Input change or <enter> to leave unchanged ? ";
inline constexpr const char* modeMenuText = "Please select either 1 or 2 ?";
inline constexpr const char* baselineText = "Baseline ready: press a key";
// The four lines of the title screen: when all of them have arrived, it is fully drawn.
inline const std::vector<std::string_view> titleTexts = {
    "Vantorel System Configuration Utility", "This Utility requires a QKT.CNF file",
    "If it is not available you have the option", "of Creating it or ending the utility."};

// The program measured: the one built with the benchmarks, or VANTOREL_BENCH_PROGRAM (another
// build of it, to compare two builds with the same benchmark).
inline std::string ProgramPath() {
  const char* other = std::getenv("VANTOREL_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : VANTOREL_PROGRAM;
}

inline double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// A program run to its end in `directory`, its standard output to /dev/null, in ms.
inline double RunToEnd(const std::vector<std::string>& arguments,
                       const std::string& directory = ".") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string here = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  waitpid(child, &status, 0);
  const double elapsed = Milliseconds(Clock::now() - start);
  std::filesystem::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return elapsed;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The least a safe replacement of "QKT.CNF" in `directory` by `bytes` does: write, fsync,
// rename, fsync of the directory. Aborts where a step fails.
inline void BareReplace(const std::string& directory, const std::string& bytes) {
  const auto check = [](bool done) {
    if (!done) std::abort();
  };
  const std::string temporary = directory + "/QKT.CNF.new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0);
  check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  check(fsync(fd) == 0);
  check(close(fd) == 0);
  check(rename(temporary.c_str(), (directory + "/QKT.CNF").c_str()) == 0);
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(dir >= 0);
  check(fsync(dir) == 0);
  check(close(dir) == 0);
}

// A directory of its own holding a copy of `config`; removed when it goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& config = VANTOREL_EXAMPLE_CONFIG) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    if (!config.empty()) std::filesystem::copy_file(config, path_ + "/QKT.CNF");
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// How a program is started on the terminal.
struct Launch {
  std::string program;
  std::string directory;
  std::string term = "xterm-256color";
  // Count the program's write calls to its terminal: it then runs under ptrace, which slows it
  // down, so a traced run is never timed.
  bool countWrites = false;
};

class PtyProgram {
 public:
  explicit PtyProgram(const Launch& launch) {
    // Everything the child needs is made before the fork: between fork and exec it only calls
    // what is safe there, also when a tracer thread forks.
    environment_ = {"TERM=" + launch.term, "LC_ALL=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (const char* home = std::getenv("HOME")) environment_.push_back(std::string("HOME=") + home);
    for (std::string& entry : environment_) environmentPointers_.push_back(entry.data());
    environmentPointers_.push_back(nullptr);
    program_ = launch.program;
    directory_ = launch.directory;
    if (launch.countWrites) {
      std::promise<void> started;
      std::future<void> ready = started.get_future();
      tracer_ = std::thread([this, &started] { Trace(started); });
      ready.wait();
    } else {
      Start(false);
    }
  }
  ~PtyProgram() {
    if (child_ > 0) kill(child_, SIGKILL);
    if (tracer_.joinable()) {
      tracer_.join();
    } else if (child_ > 0) {
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  Clock::time_point started() const { return started_; }
  pid_t id() const { return child_; }
  // Whether write calls are being counted (false where this machine does not allow ptrace).
  bool traced() const { return traced_; }

  // Reads until `text` appears in the output after everything already waited for; the moment it
  // was read. Aborts when the program ends first.
  Clock::time_point WaitFor(std::string_view text) { return WaitForAll({text}); }

  // Reads until every one of `texts` has appeared after everything already waited for, in any
  // order; the moment the last of them was read.
  Clock::time_point WaitForAll(const std::vector<std::string_view>& texts) {
    for (;;) {
      std::size_t end = searched_;
      bool all = true;
      for (std::string_view text : texts) {
        std::size_t found = output_.find(text, searched_);
        if (found == std::string::npos) {
          all = false;
          break;
        }
        end = std::max(end, found + text.size());
      }
      if (all) {
        searched_ = end;
        return Clock::now();
      }
      if (!ReadSome()) {
        std::fprintf(stderr, "the program ended before showing \"%.*s\"\n",
                     static_cast<int>(texts.front().size()), texts.front().data());
        std::abort();
      }
    }
  }

  // Waits until the program sleeps (blocked, at a key wait once its output has arrived).
  void WaitUntilSleeping() const {
    for (int tries = 0; tries < 2000; ++tries) {
      std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
      std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      std::size_t close = all.rfind(')');
      if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'S') return;
      usleep(500);
    }
  }

  void Type(std::string_view keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

  // Reads to the end of the output and waits for the program; its exit status.
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    if (tracer_.joinable()) {
      tracer_.join();
      status = tracedStatus_;
    } else if (waitpid(child_, &status, 0) != child_) {
      std::abort();
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The high-water mark of the program's resident memory since its exec, in kB: VmHWM of the
  // process itself, which unlike the rusage of its end counts nothing of the benchmark's pages
  // that the child held between fork and exec.
  long PeakResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }

  const std::string& output() const { return output_; }
  // The write calls (write, writev, pwrite) the program made to its terminal; valid after Wait.
  long terminalWrites() const { return terminalWrites_; }

 private:
  void Start(bool traceMe) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const char* program = program_.c_str();
    const char* directory = directory_.c_str();
    char* const* environment = environmentPointers_.data();
    started_ = Clock::now();
    child_ = forkpty(&master_, slaveName_, nullptr, &size);
    if (child_ < 0) std::abort();
    if (child_ == 0) {
      if (chdir(directory) != 0) _exit(126);
      if (traceMe) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
      }
      execle(program, program, static_cast<char*>(nullptr), environment);
      _exit(127);
    }
  }

  // The tracer thread: starts the program under ptrace and counts its write calls until it ends.
  void Trace(std::promise<void>& started) {
    Start(true);
    int status = 0;
    waitpid(child_, &status, 0);  // the SIGSTOP before the exec
    traced_ = WIFSTOPPED(status);
    if (!traced_) {
      tracedStatus_ = status;
      child_ = -1;  // already ended, and reaped
      started.set_value();
      return;
    }
    ptrace(PTRACE_SETOPTIONS, child_, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child_, nullptr, nullptr);
    started.set_value();
    bool execed = false;
    for (;;) {
      if (waitpid(child_, &status, 0) < 0) return;
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        tracedStatus_ = status;
        return;
      }
      int signo = WSTOPSIG(status);
      int inject = 0;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
        execed = true;
      } else if (signo == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, child_, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && IsWrite(static_cast<long>(info.entry.nr)) &&
            IsTerminal(static_cast<int>(info.entry.args[0]))) {
          ++terminalWrites_;
        }
      } else if (signo != SIGTRAP && signo != SIGSTOP) {
        inject = signo;
      }
      ptrace(execed ? PTRACE_SYSCALL : PTRACE_CONT, child_, nullptr, inject);
    }
  }

  static bool IsWrite(long number) {
    return number == SYS_write || number == SYS_writev || number == SYS_pwrite64 ||
           number == SYS_pwritev || number == SYS_pwritev2;
  }

  // Whether the program's descriptor `fd` is its terminal, looked up at each call: a descriptor
  // number may be closed and reused for a file.
  bool IsTerminal(int fd) const {
    char target[256];
    std::string link = "/proc/" + std::to_string(child_) + "/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == slaveName_;
  }

  // One read of what the program wrote; false at its end (the terminal hung up).
  bool ReadSome() {
    char chunk[65536];
    for (;;) {
      ssize_t count = read(master_, chunk, sizeof chunk);
      if (count > 0) {
        output_.append(chunk, static_cast<std::size_t>(count));
        return true;
      }
      if (count < 0 && errno == EINTR) continue;
      return false;  // EIO once the last descriptor of the terminal is closed
    }
  }

  std::string program_;
  std::string directory_;
  std::vector<std::string> environment_;
  std::vector<char*> environmentPointers_;
  char slaveName_[256] = {};
  pid_t child_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string output_;
  std::size_t searched_ = 0;
  std::thread tracer_;
  bool traced_ = false;
  int tracedStatus_ = 0;
  long terminalWrites_ = 0;
};

// Review-all over the directory's file, keeping every value: "1" at the mode menu, then Enter at
// each change prompt as it appears, until the save ends the run; the prompts answered.
inline int ReviewAllSession(PtyProgram& program, int prompts) {
  program.WaitFor(modeMenuText);
  program.Type("1\r");
  for (int prompt = 1; prompt <= prompts; ++prompt) {
    program.WaitFor(changePromptText);
    program.Type("\r");
  }
  return prompts;
}

// The same review-all session in the plain form, keys piped in: the transcript of the lines it
// shows (what the session displays, without any terminal control), and the prompts in it.
struct Transcript {
  std::string text;
  int prompts = 0;
  // The characters a person sees: every character of the transcript but blanks and line ends.
  std::size_t NonBlank() const {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) > ' ' && c != 127;
    }));
  }
};

inline Transcript PlainReviewAll(const std::string& program,
                                 const std::string& config = VANTOREL_EXAMPLE_CONFIG) {
  ScratchDirectory directory(config);
  std::ofstream(directory.path() + "/keys") << "1" << std::string(400, '\n');
  std::string command = "cd '" + directory.path() + "' && '" + program + "' <keys";
  Transcript transcript;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) std::abort();
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    transcript.text.append(chunk, n);
  pclose(pipe);
  for (std::size_t at = 0; (at = transcript.text.find(changePromptText, at)) != std::string::npos;
       ++at) {
    ++transcript.prompts;
  }
  return transcript;
}

// `pairs` pairs of one baseline run and one subject run, the order swapping from pair to pair so
// that neither always runs first on a warm or a cold machine. Each run gives its figure; the
// result holds the figures and the ratio of each pair.
struct Pairs {
  std::vector<double> baseline;
  std::vector<double> subject;
  std::vector<double> ratio;
};

inline Pairs AlternatedPairs(int pairs, const std::function<double()>& baseline,
                             const std::function<double()>& subject) {
  Pairs result;
  for (int pair = 0; pair < pairs; ++pair) {
    double b = 0;
    double s = 0;
    if (pair % 2 == 0) {
      b = baseline();
      s = subject();
    } else {
      s = subject();
      b = baseline();
    }
    result.baseline.push_back(b);
    result.subject.push_back(s);
    result.ratio.push_back(b > 0 ? s / b : 0);
  }
  return result;
}

}  // namespace vantorel::bench
