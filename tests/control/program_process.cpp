/*
 * Starts the built program as a child process with pipes on its standard streams, feeds it input
 * and gathers its output and the way it ended; Snapshot separately records a directory's state for
 * comparison. WaitForOutput and Type talk to the running child, and Finish ends the exchange,
 * giving up the descriptors and the process id. Output read while waiting is kept in output_ and
 * put ahead of what Finish reads.
 */
#include "tests/control/program_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "tests/support/temp_directory.h"

namespace vantorel::testing {

namespace {

void ReadAll(int fd, std::string& text) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& directory,
                               const std::vector<std::string>& arguments, const Launch& launch) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The copies on 0, 1 and 2 remain. A child that kept in[1] would hold its own input open and
    // never see it end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (!launch.outputFile.empty()) {
      // Opened before the chdir, so a relative name is taken from the test's working directory.
      const int file = ::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0 || ::dup2(file, 1) < 0) ::_exit(127);
      ::close(file);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    // putenv keeps the pointer, not a copy; the strings in `launch` last until the exec.
    for (const std::string& setting : launch.environment) {
      ::putenv(const_cast<char*>(setting.c_str()));
    }
    for (int signo : launch.ignoredSignals) std::signal(signo, SIG_IGN);
    // Ignored signals stay ignored across fork and exec, so the parent's SIG_IGN for SIGPIPE would
    // otherwise reach the program.
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    std::vector<char*> argv;
    for (const std::string& word : launch.prefix) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(VANTOREL_CONFIG_PROGRAM));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // With no reader left, the child's writes fail; the -1 makes the read in Finish stop at once.
  if (launch.outputClosed) ::close(out[0]), out[0] = -1;
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

RunningProgram::~RunningProgram() {
  // An open in_ means Finish has not run: end the input and reap the child.
  if (child_ > 0 && in_ >= 0) Finish("");
}

bool RunningProgram::WaitForOutput(std::string_view text) {
  char buffer[4096];
  // Searching all of output_ finds a text split between two reads, or one that came earlier.
  while (output_.find(text) == std::string::npos) {
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, n);
  }
  return true;
}

void RunningProgram::Type(const std::string& input) {
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(in_, input.data() + done, input.size() - done);
    if (n <= 0) break;  // the program stopped reading
    done += static_cast<std::size_t>(n);
  }
}

Outcome RunningProgram::Finish(const std::string& input) {
  Type(input);
  // Closed before the reads below, which would otherwise wait on a program still waiting for
  // input.
  CloseIfOpen(in_);
  Outcome outcome;
  outcome.out = std::move(output_);
  ReadAll(out_, outcome.out);
  ReadAll(err_, outcome.err);
  CloseIfOpen(out_);
  CloseIfOpen(err_);
  int status = 0;
  // An exit with 130 gives status 130 and signal 0; death by SIGTERM gives status -1 and signal
  // 15.
  if (child_ > 0 && ::waitpid(child_, &status, 0) == child_) {
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  }
  child_ = -1;
  return outcome;
}

Outcome RunConfigProgram(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::string& input, const Launch& launch) {
  RunningProgram program(directory, arguments, launch);
  return program.Finish(input);
}

DirectorySnapshot Snapshot(const std::string& directory) {
  DirectorySnapshot snapshot;
  struct stat status {};
  if (::stat(directory.c_str(), &status) == 0) {
    snapshot.modifiedSeconds = status.st_mtim.tv_sec;
    snapshot.modifiedNanoseconds = status.st_mtim.tv_nsec;
  }
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = directory + "/" + name;
      DirectorySnapshot::Entry item{name, "", 0, 0};
      // lstat records a symbolic link itself, not its target; only regular files have their bytes
      // read.
      if (::lstat(path.c_str(), &status) == 0) {
        item.modifiedSeconds = status.st_mtim.tv_sec;
        item.modifiedNanoseconds = status.st_mtim.tv_nsec;
        if (S_ISREG(status.st_mode)) {
          item.bytes = ReadFileBytes(path);
        }
      }
      snapshot.entries.push_back(std::move(item));
    }
    ::closedir(dir);
  }
  // readdir promises no order, and the comparison of snapshots goes entry by entry.
  std::sort(snapshot.entries.begin(), snapshot.entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return snapshot;
}

}  // namespace vantorel::testing
