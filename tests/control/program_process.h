#pragma once
// The built program as a process, for the tests of its arguments and options: run to its end
// with a given input, or started and kept waiting on its input; and a snapshot of a directory,
// to show that a run wrote nothing.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testing {

struct Outcome {
  int status = -1;  // the exit status, or -1 when the process did not exit
  int signal = 0;   // the signal that ended the process, or 0
  std::string out;
  std::string err;
};

// How the program is started, beyond its directory and arguments.
struct Launch {
  std::vector<std::string> prefix;       // a command that runs it, e.g. {"setpriv", ...}
  std::vector<std::string> environment;  // "NAME=value" settings added to the test's own
  std::vector<int> ignoredSignals;       // ignored as it starts, as nohup leaves SIGHUP
  std::string outputFile;                // standard output to this file (e.g. /dev/full)
  bool outputClosed = false;             // standard output a pipe whose reader has gone
};

// A run of the program in `directory` whose standard input stays open until Finish.
class RunningProgram {
 public:
  RunningProgram(const std::string& directory, const std::vector<std::string>& arguments,
                 const Launch& launch = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The process id (of the prefix command, which execs the program, when there is one).
  pid_t Id() const { return child_; }
  // Reads the standard output until it holds `text`; false when the output ends first.
  bool WaitForOutput(std::string_view text);
  // Writes `input`, keeping the standard input open.
  void Type(const std::string& input);
  // Writes `input`, closes the standard input and waits for the end.
  Outcome Finish(const std::string& input);

 private:
  pid_t child_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string output_;
};

// Runs the program in `directory` with `input` on its standard input, then closed.
Outcome RunConfigProgram(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::string& input = "", const Launch& launch = {});

// Every name in a directory with its bytes and its modification time, and the directory's own.
struct DirectorySnapshot {
  struct Entry {
    std::string name;
    std::string bytes;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;
  bool operator==(const DirectorySnapshot&) const = default;
};

DirectorySnapshot Snapshot(const std::string& directory);

}  // namespace vantorel::testing
