// The program as a process: its arguments and its exit statuses, run in a fresh directory with
// its input from a pipe.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/version.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::Outcome;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// Runs the program in `directory` with `input` on its standard input (then closed).
Outcome RunProgramIn(const TempDirectory& directory, const std::vector<std::string>& arguments,
                     const std::string& input) {
  return testing::RunConfigProgram(directory.path(), arguments, input);
}

TEST(MainTest, HelpAndVersion) {
  TempDirectory directory;
  // --help anywhere before "--" shows the help, whatever else the line holds.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"--help", "--version"},
                                                    {"--set", "topEndFrequency=1", "--help"},
                                                    {"-x", "--he"}}) {
    Outcome help = RunProgramIn(directory, arguments, "");
    EXPECT_EQ(help.status, 0) << arguments.back();
    EXPECT_EQ(help.out.rfind("Usage: vantorel-config", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
  Outcome version = RunProgramIn(directory, {"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            "Vantorel System Configuration Utility " + std::string(versionText) + "\n");
  EXPECT_EQ(directory.Names(), Names{});
}

TEST(MainTest, AnyOtherArgumentIsAUsageErrorThatTouchesNoFile) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-x"},
                                                    {"QKT.CNF"},
                                                    {""},
                                                    {"--version", "--check"},
                                                    {"--version", "extra"}}) {
    TempDirectory directory;
    directory.Write(configFileName, testing::ExampleConfig());
    Outcome outcome = RunProgramIn(directory, arguments, "2\n4\n");
    EXPECT_EQ(outcome.status, 2) << arguments[0];
    EXPECT_EQ(outcome.out, "");
    // One line of the reason and one that points to the help, not the whole help.
    EXPECT_EQ(outcome.err.rfind("vantorel-config: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\nTry 'vantorel-config --help' for more information.\n"))
        << outcome.err;
    EXPECT_EQ(directory.Names(), Names{"QKT.CNF"});
    EXPECT_EQ(directory.Read(configFileName), testing::ExampleConfig());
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
           Case{"saved", true, "2\n4\n", 0, {".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}},
           Case{"created", false, "y\n2\n4\n", 0, {".QKT.CNF.history", "QKT.CNF"}},
           Case{"failure reported", false, "n", 1, {}},
           Case{"overflow reported", true, "1E39\n", 1, {"QKT.CNF"}},
           Case{"input ended", true, "2\n", 130, {"QKT.CNF"}},
           Case{"no input at all", false, "", 130, {}},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.withFile) directory.Write(configFileName, testing::ExampleConfig());
    EXPECT_EQ(RunProgramIn(directory, {}, c.input).status, c.status);
    EXPECT_EQ(directory.Names(), c.files);
  }
}

// A break byte (code 3) in piped input ends the run as the break key does, wherever it stands
// (in the rest of a single-key answer's line too), and one line on standard error says so.
TEST(MainTest, ABreakByteInPipedInputEndsTheRunAndSaysSo) {
  const std::string line = "vantorel-config: the input held a break (code 3); nothing was saved\n";
  struct Case {
    const char* what;
    bool withFile;
    std::string input;
  };
  for (const Case& c : {
           Case{"at the mode menu", true,
                "\x03"
                "2\n4\n"},
           Case{"after a change", true, "2\n1\nNEW NAME\n\x03\n" + std::string(30, '\n')},
           Case{"in the line of the create answer", false, "y\x03\n2\n4\n"},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.withFile) directory.Write(configFileName, testing::ExampleConfig());
    const Outcome outcome = RunProgramIn(directory, {}, c.input);
    EXPECT_EQ(outcome.status, 130);
    EXPECT_EQ(outcome.err, line);
    EXPECT_EQ(directory.Names(), c.withFile ? Names{configFileName} : Names{});
    if (c.withFile) {
      EXPECT_EQ(directory.Read(configFileName), testing::ExampleConfig());
    }
  }
}

// From a pipe, the create question takes the first character of its line: the next line
// answers the mode menu, and review-all walks every field of the new configuration into the
// save.
TEST(MainTest, TheCreateAnswerTakesItsLineAndTheNextLineChoosesReviewAll) {
  TempDirectory directory;
  Outcome outcome = RunProgramIn(directory, {}, "y\n1\n" + std::string(30, '\n'));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(directory.Names(), (Names{".QKT.CNF.history", configFileName}));
  EXPECT_EQ(directory.Read(configFileName).rfind("\"\"\r\n0\r\n0,0,0,0,0,0\r\n", 0), 0u);
  const std::size_t question = outcome.out.find("Would you like to create a configuration file \n");
  const std::size_t choice =
      outcome.out.find("Please select either 1 or 2 ? 1\nCurrent System File =\n", question);
  EXPECT_NE(question, std::string::npos) << outcome.out;
  EXPECT_NE(choice, std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("Select either 1, 2, 3 or 4"), std::string::npos);
  EXPECT_NE(outcome.out.find("Configuration file saved to Disk."), std::string::npos);
}

}  // namespace
}  // namespace vantorel
