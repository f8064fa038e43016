// Whole runs of the built program in a real terminal, screen by screen against the same run
// in-process: the title screen, the missing-file dialogue, review-all and menu-mode runs to the
// save, failure reports left readable after the end, and the terminal given back as it was
// found whichever way the run ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/program_pane.h"

namespace vantorel::testing {
namespace {

constexpr const char* modeMenuPrompt = "Please select either 1 or 2 ?";

class WholeProgramTest : public ::testing::Test, public ProgramPane {
 protected:
  // Types `answers` one line at a time and, after each, waits for the pane to show the screen
  // of the in-process run on the same keys; then the run must have saved.
  void AnswerEachScreen(std::string_view config, const std::string& before,
                        const std::vector<std::string>& answers) {
    std::string typed = before;
    for (const std::string& answer : answers) {
      typed += answer + "\r";
      ModelRun model = ModelRun::Of(config, typed);
      Type(answer + "\r");
      if (model.status) {
        ASSERT_EQ(model.status, ExitStatus::saved) << typed;
        break;
      }
      ASSERT_TRUE(Shows(model.screen)) << "after typing\n" << typed;
    }
    ModelRun model = ModelRun::Of(config, typed);
    ASSERT_EQ(model.status, ExitStatus::saved) << "the answers end before the save";
    EXPECT_EQ(Pane().WaitForExit(), 0) << Pane().Text();
    ExpectSettingsRestored();
    EXPECT_TRUE(ShowsAfterTheEnd(AfterTheSave()));  // the dialogue's screen is gone
    EXPECT_EQ(directory.Read(configFileName), model.saved);
  }
};

TEST_F(WholeProgramTest, TitleScreenStandsWhileTheFileIsReadThenTheModeMenu) {
  Session title;
  ShowTitleScreen(title.console);
  Start(ExampleConfig());
  EXPECT_TRUE(Shows(title.console.screen()));
  EXPECT_TRUE(Shows(ModelRun::Of(ExampleConfig(), "").screen));
}

// Every answer but "Y" or "y" ends the run with the report behind the question; "y" goes on to
// the mode menu on an empty record, and review-all from there creates the file.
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
  ASSERT_TRUE(Shows(ModelRun::Of("", "y").screen));
  std::vector<std::string> answers = {"1", "CREATED", "550"};
  answers.resize(80);  // Enter keeps each value until the save
  AnswerEachScreen("", "y", answers);
  EXPECT_NE(directory.Read(configFileName).find("\"CREATED\""), std::string::npos);
  EXPECT_FALSE(directory.Exists(backupFileName));
}

TEST_F(WholeProgramTest, ReviewAllOverTheExampleFileToTheSave) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
  std::vector<std::string> answers = {"1", "REVIEWED", "", "1.125", "", "", "", "7.5"};
  answers.resize(80);
  AnswerEachScreen(config, "", answers);
  EXPECT_EQ(directory.Read(backupFileName), config);
}

TEST_F(WholeProgramTest, MenuModeThroughEveryCategoryToTheSave) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
  AnswerEachScreen(
      config, "",
      {
          "2",                                                           // the mode menu
          "1", "NEWLINE", "",     "",    "",     "",    "",              // category 1
          "9",                                                           // runs nothing
          "2", "",        "",     "4",   "",     "9",   "",       "",    // equalizer, splitter, DC
          "1", "17",      "1.25", "1",   "2.75", "2.5", "",       "11",  // taps
          "3", "1",       "BS-1", "3.5", "7",    "",    "AMP1-X",        // bridgers, modules
          "1", "NORTH",   "",     "",    "47",   "",    "1",      "FEQ-6", "6", "1.5",
          "4",  // quit and write
      });
  EXPECT_EQ(directory.Read(backupFileName), config);
}

// A report stays on the normal screen after the run, as the in-process run shows it; the file
// is left as it was.
TEST_F(WholeProgramTest, FailureReportsAreLeftReadableAfterTheEnd) {
  struct Case {
    const char* what;
    std::string config;
    std::string typed;
  };
  std::string example = ExampleConfig();
  for (const Case& c : std::vector<Case>{
           {"a file cut short: 62 below the title", example.substr(0, 60), ""},
           {"an overflow at the mode menu: 6 below the answer", example, "1E39\r"},
           {"a category beyond a whole number: 6 on the cleared screen", example, "2\r40000\r"},
       }) {
    SCOPED_TRACE(c.what);
    ModelRun model = ModelRun::Of(c.config, c.typed);
    ASSERT_EQ(model.status, ExitStatus::failureReported);
    Start(c.config);
    if (!c.typed.empty()) {
      // Keys typed before the program has the terminal would be echoed onto the normal screen.
      ASSERT_TRUE(Pane().WaitForText(modeMenuPrompt)) << Pane().Text();
      Type(c.typed);
    }
    EXPECT_EQ(Pane().WaitForExit(), 1) << Pane().Text();
    EXPECT_TRUE(ShowsAfterTheEnd(model.screen));
    ExpectSettingsRestored();
    EXPECT_EQ(directory.Read(configFileName), c.config);
    EXPECT_FALSE(directory.Exists(backupFileName));
  }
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
