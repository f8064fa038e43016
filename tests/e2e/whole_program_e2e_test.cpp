// Whole runs of the built program in a real terminal, screen by screen against the same run
// in-process: the title screen, the missing-file dialogue, the cases of tests/cases to the save
// or to a failure report left readable after the end, and the terminal given back as it was
// found whichever way the run ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/program_pane.h"
#include "tests/support/whole_run_case.h"

namespace vantorel::testing {
namespace {

constexpr const char* modeMenuPrompt = "Please select either 1 or 2 ?";

class WholeProgramTest : public ::testing::Test, public ProgramPane {};

// `file` as the built program saves it: its stamp carries the date of the clock, not that of
// the in-process runs.
std::string StampedByTheClock(std::string file) {
  const std::string stamp = "\"Conf. on 03-07-1991 for ";
  std::size_t at = file.rfind(stamp);
  if (at == std::string::npos) return file;
  const Date today = ClockDate();
  char date[40];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", today.month, today.day, today.year);
  file.replace(at + 10, 10, date);
  return file;
}

// The keys of a case, one line (its Enter included) at a time.
std::vector<std::string> Lines(const std::string& keys) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < keys.size();) {
    std::size_t end = keys.find('\n', start);
    end = end == std::string::npos ? keys.size() : end + 1;
    lines.push_back(keys.substr(start, end - start));
    start = end;
  }
  return lines;
}

class WholeProgramCaseTest : public ::testing::TestWithParam<std::string>, public ProgramPane {};

// The case's keys one line at a time; after each, the pane must show the screen of the
// in-process run on the same keys, until that run ends. A run that saves ends with the cleared
// screen and the case's file; one that fails leaves its report on the normal screen and the
// file as it was.
TEST_P(WholeProgramCaseTest, ShowsEveryScreenOfTheInProcessRunAndEndsAsItsFilesSay) {
  const WholeRunCase run = WholeRunCase::Load(GetParam());
  const std::string config = run.config.value_or("");
  Start(config);
  std::string typed;
  ModelRun model = ModelRun::Of(config, typed);
  for (const std::string& line : Lines(run.keys)) {
    if (model.status) break;
    // Keys typed before the program has the terminal would be echoed onto the normal screen.
    ASSERT_TRUE(Shows(model.screen)) << "after typing\n" << typed;
    Type(line);
    typed += line;
    model = ModelRun::Of(config, typed);
  }
  ASSERT_TRUE(model.status.has_value()) << "the keys end before the run";
  ASSERT_EQ(typed, run.keys) << "the run ends before the keys";

  if (run.expected) {
    ASSERT_EQ(model.status, ExitStatus::saved);
    EXPECT_EQ(Pane().WaitForExit(), 0) << Pane().Text();
    ExpectSettingsRestored();
    EXPECT_TRUE(ShowsAfterTheEnd(AfterTheSave()));  // the dialogue's screen is gone
    EXPECT_EQ(directory.Read(configFileName), model.saved);
    EXPECT_EQ(directory.Read(configFileName), StampedByTheClock(*run.expected));
  } else {
    ASSERT_EQ(model.status, ExitStatus::failureReported);
    EXPECT_EQ(Pane().WaitForExit(), 1) << Pane().Text();
    EXPECT_TRUE(ShowsAfterTheEnd(model.screen));
    ExpectSettingsRestored();
    if (run.config) {
      EXPECT_EQ(directory.Read(configFileName), *run.config);
    } else {
      EXPECT_FALSE(directory.Exists(configFileName));
    }
  }
  if (run.expectedBackup) {
    EXPECT_EQ(directory.Read(backupFileName), *run.expectedBackup);
  } else {
    EXPECT_FALSE(directory.Exists(backupFileName));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeProgramCaseTest, ::testing::ValuesIn(WholeRunCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& instance) {
                           return instance.param;
                         });

TEST_F(WholeProgramTest, TitleScreenStandsWhileTheFileIsReadThenTheModeMenu) {
  Session title;
  ShowTitleScreen(title.console);
  Start(ExampleConfig());
  EXPECT_TRUE(Shows(title.console.screen()));
  EXPECT_TRUE(Shows(ModelRun::Of(ExampleConfig(), "").screen));
}

// Every answer but "Y" or "y" ends the run with the report behind the question; "y" goes on to
// the mode menu on an empty record (the case created_from_missing_file goes on from there to
// create the file).
TEST_F(WholeProgramTest, MissingFileDialogueWithEachAnswer) {
  ModelRun question = ModelRun::Of("", "");
  for (std::string answer : {"N", "\r", "\x1b"}) {
    SCOPED_TRACE(::testing::PrintToString(answer));
    Start("");
    ASSERT_TRUE(Shows(question.screen));
    Type(answer);
    EXPECT_EQ(Pane().WaitForExit(), 1) << Pane().Text();
    EXPECT_TRUE(ShowsAfterTheEnd(ModelRun::Of("", answer).screen));
    ExpectSettingsRestored();
    EXPECT_FALSE(directory.Exists(configFileName));
  }

  Start("");
  ASSERT_TRUE(Shows(question.screen));
  Type("y");
  EXPECT_TRUE(Shows(ModelRun::Of("", "y").screen));
}

// Ctrl+C and the signals that end a run, each where a line is half typed: the run ends without
// a save and the terminal is as it was.
TEST_F(WholeProgramTest, BreaksAndSignalsMidLineSaveNothingAndRestoreTheTerminal) {
  struct Case {
    const char* typed;  // up to a half-typed answer
    int signal;         // 0: Ctrl+C typed at the terminal
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"1\rHALF", 0, 130},
           {"2\r1\rHALF", SIGQUIT, 128 + SIGQUIT},
           {"2\r3\r1\rHALF", SIGTERM, 128 + SIGTERM},
           {"1\r\r\r\r12", SIGHUP, 128 + SIGHUP},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.typed) + " then signal " + std::to_string(c.signal));
    std::string config = ExampleConfig();
    Start(config);
    ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
    Type(c.typed);
    ASSERT_TRUE(Shows(ModelRun::Of(config, c.typed).screen));
    if (c.signal == 0) {
      Pane().SendKeys({"C-c"});
    } else {
      ASSERT_EQ(kill(ProgramId(), c.signal), 0);
    }
    EXPECT_EQ(Pane().WaitForExit(), c.status) << Pane().Text();
    ExpectSettingsRestored();
    EXPECT_EQ(directory.Read(configFileName), config);
    EXPECT_FALSE(directory.Exists(backupFileName));
  }
}

}  // namespace
}  // namespace vantorel::testing
