#pragma once
// A program on a pseudo-terminal of 80x25, driven like an operator at a terminal: the benchmark
// is the terminal, reads every byte the program writes, waits for texts to appear and types
// keys. Shared by the start-up, session and memory benchmarks.

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::bench {

using Clock = std::chrono::steady_clock;

inline constexpr const char* changePromptText = "Input change or <enter> to leave unchanged ? ";
inline constexpr const char* modeMenuText = "Please select either 1 or 2 ?";

// A directory of its own holding a copy of the example configuration; removed when it goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::copy_file(VANTOREL_EXAMPLE_CONFIG, path_ + "/QKT.CNF");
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

class PtyProgram {
 public:
  // Starts `program` in `directory` on a fresh terminal (xterm-256color, UTF-8).
  PtyProgram(const std::string& program, const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) std::abort();
    if (child_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  Clock::time_point started() const { return started_; }
  pid_t id() const { return child_; }

  // Reads until `text` appears in the output after everything already waited for; the moment it
  // was read. Aborts when the program ends first.
  Clock::time_point WaitFor(std::string_view text) {
    for (;;) {
      std::size_t found = output_.find(text, searched_);
      if (found != std::string::npos) {
        searched_ = found + text.size();
        return Clock::now();
      }
      if (!ReadSome()) {
        std::fprintf(stderr, "the program ended before showing \"%.*s\"\n",
                     static_cast<int>(text.size()), text.data());
        std::abort();
      }
    }
  }

  void Type(std::string_view keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

  // Reads to the end of the output and waits for the program; its exit status and its usage.
  int Wait(rusage& usage) {
    while (ReadSome()) {
    }
    int status = 0;
    if (wait4(child_, &status, 0, &usage) != child_) std::abort();
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The high-water mark of the program's resident memory since its exec, in kB.
  long PeakResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }

  const std::string& output() const { return output_; }

 private:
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

  pid_t child_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string output_;
  std::size_t searched_ = 0;
};

// Review-all over the example file, keeping every value: "1" at the mode menu, then Enter at each
// change prompt as it appears, until the save ends the run. Calls `beforeLastKey` at the last
// prompt before the key that saves; returns the prompts answered.
template <typename BeforeLastKey>
int ReviewAllSession(PtyProgram& program, int prompts, BeforeLastKey beforeLastKey) {
  program.WaitFor(modeMenuText);
  program.Type("1\r");
  for (int prompt = 1; prompt <= prompts; ++prompt) {
    program.WaitFor(changePromptText);
    if (prompt == prompts) beforeLastKey();
    program.Type("\r");
  }
  return prompts;
}

// The same review-all session in the plain form, keys piped in: the transcript of the lines it
// shows (what the session displays, without any terminal control), and the prompts in it.
struct Transcript {
  std::string text;
  int prompts = 0;
};

inline Transcript PlainReviewAll(const std::string& program) {
  ScratchDirectory directory;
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

}  // namespace vantorel::bench
