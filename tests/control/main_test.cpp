// The program as a process: its arguments and its exit statuses, run in a fresh directory with
// its input from a pipe.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Names = std::vector<std::string>;

struct Outcome {
  int status;  // the exit status, or -1 when the process did not exit
  std::string out;
  std::string err;
};

// Runs the program in `directory` with `input` on its standard input (then closed).
Outcome RunProgramIn(const TempDirectory& directory, const std::vector<std::string>& arguments,
                     const std::string& input) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", "pipe failed"};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(VANTOREL_CONFIG_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(VANTOREL_CONFIG_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  for (std::size_t done = 0; done < input.size();) {
    ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;  // the program stopped reading
    done += static_cast<std::size_t>(n);
  }
  ::close(in[1]);
  Outcome outcome{-1, "", ""};
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, n);
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, n);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

TEST(MainTest, HelpAndVersion) {
  TempDirectory directory;
  Outcome help = RunProgramIn(directory, {"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: vantorel-config", 0), 0u) << help.out;
  Outcome version = RunProgramIn(directory, {"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Vantorel System Configuration Utility 1.20.00\n");
  EXPECT_EQ(directory.Names(), Names{});
}

TEST(MainTest, AnyOtherArgumentIsAUsageErrorThatTouchesNoFile) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-x"},
                                                    {"QKT.CNF"},
                                                    {""},
                                                    {"--help", "--version"},
                                                    {"--version", "extra"}}) {
    TempDirectory directory;
    directory.Write(configFileName, testing::exampleConfigFile);
    Outcome outcome = RunProgramIn(directory, arguments, "2\n4\n");
    EXPECT_EQ(outcome.status, 2) << arguments[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("Usage: vantorel-config"), std::string::npos) << outcome.err;
    EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
    EXPECT_EQ(directory.Read(configFileName), testing::exampleConfigFile);
  }
}

TEST(MainTest, ExitStatusesOfARun) {
  struct Case {
    const char* what;
    bool withFile;
    std::string input;
    int status;
    Names files;
  };
  for (const Case& c : {
           Case{"saved", true, "2\n4\n", 0, {"QKT.CNF", "QKTCNF.BAK"}},
           Case{"created", false, "y2\n4\n", 0, {"QKT.CNF"}},
           Case{"failure reported", false, "n", 1, {}},
           Case{"overflow reported", true, "1E39\n", 1, {"QKT.CNF"}},
           Case{"input ended", true, "2\n", 130, {"QKT.CNF"}},
           Case{"no input at all", false, "", 130, {}},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.withFile) directory.Write(configFileName, testing::exampleConfigFile);
    EXPECT_EQ(RunProgramIn(directory, {}, c.input).status, c.status);
    EXPECT_EQ(directory.Names(), c.files);
  }
}

}  // namespace
}  // namespace vantorel
