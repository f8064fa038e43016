// The program in a real terminal: what the terminal shows is the screen model, keys act as typed,
// and the terminal is given back as it was found whichever way the run ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminfo.h"
#include "control/startup.h"
#include "tests/e2e/program_pane.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

constexpr const char* changePrompt = "Input change or <enter> to leave unchanged ? ";

// Whether the pane's terminal type has an alternate screen (tmux's own types have one).
bool PaneHasAlternateScreen() {
  const std::string type = DefaultTerminalType();
  if (type.empty()) return true;
  const std::optional<TerminalDescription> description =
      ReadTerminalDescription(type.c_str(), -1, 25, 80, true);
  return description && !description->capabilities.enterAlternate.empty();
}

// The example configuration with another system file name.
std::string ConfigNamed(std::string_view name) {
  std::string config = ExampleConfig();
  std::size_t end = config.find('\r');
  return "\"" + std::string(name) + "\"" + config.substr(end);
}

class TerminalTest : public ::testing::Test, public ProgramPane {
 protected:
  // Runs the program in the pane between two snapshots of the terminal settings.
  // `before` is a shell command run first, in the same terminal.
  void Start(std::string_view config, const std::vector<std::string>& environment = {utf8Locale},
             const std::string& before = ":") {
    ProgramPane::Start(config, environment, "", ".", before);
  }

  // Waits until the pane shows the rows and cursor of the in-process run on `typed`.
  void ExpectScreenAfter(std::string_view config, std::string_view typed) {
    EXPECT_TRUE(Shows(ModelRun::Of(config, typed).screen));
  }
};

TEST_F(TerminalTest, ShowsTheModelRowsAndCursor) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  ExpectScreenAfter(config, "");

  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  Pane().SendText("NEW NAME");
  ExpectScreenAfter(config, "2\r1\rNEW NAME");
}

TEST_F(TerminalTest, ScrollingKeepsRowsAndRowTwentyFive) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  // Review-all mode: every Enter scrolls the editor lines up through rows 1 to 24.
  std::string typed = "1\r";
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  for (int i = 0; i < 14; ++i) {
    typed += "\r";
    Pane().SendKeys({"Enter"});
  }
  ExpectScreenAfter(config, typed);
}

TEST_F(TerminalTest, KeysTypedAheadAreKeptForTheirReads) {
  std::string config = ExampleConfig();
  Start(config);
  Pane().SendText("2");  // while the program starts and its title screen stands
  Pane().SendKeys({"Enter"});
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  Pane().SendText("AB");
  ExpectScreenAfter(config, "2\r1\rAB");
}

TEST_F(TerminalTest, LoneEscapeClearsTheLineAtOnce) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  Pane().SendText("abc");
  ASSERT_TRUE(Pane().WaitForText(std::string(changePrompt) + "abc")) << Pane().Text();
  Pane().SendKeys({"Escape"});  // nothing follows it
  EXPECT_TRUE(Pane().WaitUntil([&] { return Pane().CursorPosition().column == 45; }))
      << Pane().Text();
  Pane().SendText("xy");
  Pane().SendKeys({"BSpace", "Left"});
  Pane().SendText("z");
  ExpectScreenAfter(config, "2\r1\rabc\x1bxy\b\bz");
}

// Esc clears the line whatever follows it: sent in one write with the keys around it (as a tool
// that sends keys, a paste or a slow link delivers them), "22", Esc, "1" reads as "1", the
// review-all mode, on the full screen and in the plain form alike.
TEST_F(TerminalTest, EscapeFollowedAtOnceByADigitClearsTheLine) {
  std::string config = ExampleConfig();
  const std::vector<std::string> oneWrite = {"-H", "32", "32", "1b", "31", "0d"};
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendKeys(oneWrite);
  ExpectScreenAfter(config,
                    "22\x1b"
                    "1\r");
  ASSERT_TRUE(Pane().WaitForText("Current System File")) << Pane().Text();

  Start(config, {utf8Locale, "TERM=dumb"});
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendKeys(oneWrite);
  EXPECT_TRUE(Pane().WaitForText("Current System File")) << Pane().Text();
  EXPECT_FALSE(Pane().WaitForText("Select either 1, 2, 3 or 4", std::chrono::milliseconds(0)))
      << Pane().Text();
  Pane().SendKeys({"C-c"});
  EXPECT_EQ(Pane().WaitForExit(), 130);
  ExpectSettingsRestored();
}

// tmux sends the keypad's keys in application mode (ESC O p to ESC O y, ESC O M) whatever the
// description says; they type digits and Enter.
TEST_F(TerminalTest, KeypadDigitsAndEnterWorkAtAPrompt) {
  std::string config = ExampleConfig();
  for (const char* type : {"TERM=screen", "TERM=tmux-256color", "TERM=xterm-256color"}) {
    SCOPED_TRACE(type);
    Start(config, {utf8Locale, type});
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Pane().SendKeys({"KP2", "KPEnter"});
    ASSERT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
    Pane().SendKeys({"KP1", "KPEnter"});
    ASSERT_TRUE(Pane().WaitForText("Current System File")) << Pane().Text();
    Pane().SendKeys({"KP5", "KP0", "KP9"});
    ExpectScreenAfter(config, "2\r1\r509");
    session.reset();
  }
}

// Keys and sequences the dialogue has no use for are one ignored key each: none of their
// letters is typed, none clears the line.
TEST_F(TerminalTest, KeysWithoutAMeaningLeaveTheTypedTextAsItWas) {
  std::string config = ExampleConfig();
  for (const char* type : {"TERM=screen", "TERM=xterm-256color"}) {
    SCOPED_TRACE(type);
    Start(config, {utf8Locale, type});
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Pane().SendText("2");
    Pane().SendKeys({"Enter"});
    Pane().SendText("1");
    Pane().SendKeys({"Enter"});
    Pane().SendText("ab");
    ASSERT_TRUE(Pane().WaitForText(std::string(changePrompt) + "ab")) << Pane().Text();
    Pane().SendKeys({"-H", "1b", "5b", "31", "3b", "35", "43"});  // Ctrl+Right
    Pane().SendKeys({"F5"});
    Pane().SendKeys({"F1"});
    Pane().SendKeys({"-H", "1b", "5b", "32", "30", "30", "7e", "1b", "5b", "32", "30", "31", "7e"});
    Pane().SendText("c");
    ExpectScreenAfter(config, "2\r1\rabc");
    session.reset();
  }
}

// What stays on the terminal once the run has ended. After a save: the confirmation, below what
// the terminal showed before the run where the program had an alternate screen, at the top of
// the cleared screen where it had none. After a report: the last screen, printed again on the
// normal screen, or left as drawn; either way once, with the cursor below it.
TEST_F(TerminalTest, WhatStaysAfterTheEndOnEachKindOfTerminal) {
  constexpr const char* shownBefore = "shown before the run";
  const std::string confirmation = ProgramPane::saveConfirmation;
  std::string config = ExampleConfig();
  for (const char* type : {"screen", "xterm-256color", "vt100", "linux"}) {
    SCOPED_TRACE(type);
    const std::optional<TerminalDescription> description =
        ReadTerminalDescription(type, -1, 25, 80, true);
    ASSERT_TRUE(description.has_value());
    const bool alternate = !description->capabilities.enterAlternate.empty();
    const std::string term = std::string("TERM=") + type;

    Start(config, {utf8Locale, term}, std::string("echo '") + shownBefore + "'");
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Pane().SendText("2");
    Pane().SendKeys({"Enter"});
    ASSERT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
    Pane().SendText("4");
    Pane().SendKeys({"Enter"});
    EXPECT_EQ(Pane().WaitForExit(), 0) << Pane().Text();
    std::vector<std::string> rows = Pane().Rows();
    std::vector<std::string> expected = {confirmation};
    if (alternate) expected.insert(expected.begin(), shownBefore);
    expected.resize(rows.size());
    EXPECT_EQ(rows, expected) << Pane().Text();
    EXPECT_EQ(Pane().CursorPosition(), (TmuxSession::Cursor{0, alternate ? 2 : 1}));
    ExpectSettingsRestored();

    for (const char* name : {"QKT.CNF", "QKTCNF.BAK"})
      std::filesystem::remove(directory.PathOf(name));
    Start("", {utf8Locale, term}, std::string("echo '") + shownBefore + "'");
    ASSERT_TRUE(Pane().WaitForText("Would you like to create")) << Pane().Text();
    Screen report = ModelRun::Of("", "n").screen;
    Pane().SendText("n");
    EXPECT_EQ(Pane().WaitForExit(), 1) << Pane().Text();
    expected = ProgramPane::RowsInPane(report, static_cast<int>(rows.size()));
    if (alternate) {
      while (expected.back().empty()) expected.pop_back();
      expected.insert(expected.begin(), shownBefore);
      expected.resize(rows.size());
    }
    EXPECT_EQ(Pane().Rows(), expected) << Pane().Text();
    EXPECT_EQ(Pane().CursorPosition(),
              (TmuxSession::Cursor{0, report.CursorRow() - 1 + (alternate ? 1 : 0)}));
    ExpectSettingsRestored();
    session.reset();
  }
}

TEST_F(TerminalTest, CtrlCEndsTheRunAndRestoresTheTerminal) {
  Start(ExampleConfig());
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
  Pane().SendKeys({"C-c"});
  EXPECT_EQ(Pane().WaitForExit(), 130);
  ExpectSettingsRestored();
  EXPECT_EQ(directory.Read("QKT.CNF"), ExampleConfig());
}

TEST_F(TerminalTest, TerminationSignalsRestoreTheTerminalAndEndTheProcess) {
  for (int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    Start(ExampleConfig());
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    ASSERT_EQ(kill(ProgramId(), signo), 0);
    EXPECT_EQ(Pane().WaitForExit(), 128 + signo);  // the signal itself ends the process
    ExpectSettingsRestored();
    session.reset();
  }
}

TEST_F(TerminalTest, FatalSignalsRestoreTheTerminalBeforeTheProcessDies) {
  for (int signo : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(signo);
    Start(ExampleConfig());
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    ASSERT_EQ(kill(ProgramId(), signo), 0);
    EXPECT_EQ(Pane().WaitForExit(), 128 + signo);
    ExpectSettingsRestored();
    // Back on the normal screen: the program's screen went with the alternate one.
    if (PaneHasAlternateScreen()) {
      EXPECT_FALSE(Pane().WaitForText("Please select", std::chrono::milliseconds(0)))
          << Pane().Text();
    }
    session.reset();
  }
}

TEST_F(TerminalTest, CtrlZSuspendsWithTheTerminalRestoredAndRedrawsOnResume) {
  std::string config = ExampleConfig();
  directory.Write("QKT.CNF", config);
  session.emplace("exec sh -i", directory.path(),
                  std::vector<std::string>{utf8Locale, "PS1=$ ", "ENV="});
  ASSERT_TRUE(Pane().WaitForText("$")) << Pane().Text();  // the shell's prompt
  Pane().SendText(std::string("stty -g >stty.before; ") + VANTOREL_PROGRAM);
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendKeys({"C-z"});
  ASSERT_TRUE(Pane().WaitForText("Stopped")) << Pane().Text();
  Pane().SendText("stty -g >stty.after; echo done");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitUntil([&] { return directory.Exists("stty.after"); }));
  ASSERT_TRUE(Pane().WaitForText("done")) << Pane().Text();
  EXPECT_EQ(directory.Read("stty.before"), directory.Read("stty.after"));
  Pane().SendText("fg");
  Pane().SendKeys({"Enter"});
  ExpectScreenAfter(config, "");
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  ExpectScreenAfter(config, "2\r");
  Pane().SendKeys({"C-c"});
  if (PaneHasAlternateScreen()) {
    EXPECT_TRUE(Pane().WaitForText("$ fg")) << Pane().Text();
  } else {  // the screen stays as drawn, the shell's prompt below it
    EXPECT_TRUE(Pane().WaitUntil([&] {
      std::vector<std::string> rows = Pane().Rows();
      return std::find(rows.begin(), rows.end(), "$") != rows.end();
    })) << Pane().Text();
  }
}

TEST_F(TerminalTest, FileTextWithEscapeSequencesShowsAsVisibleCharacters) {
  // Would clear the screen, set the title and ring the bell if it reached the terminal raw.
  std::string config = ConfigNamed("A\x1b[2J\x1b]2;owned\x07Z\x9b");
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("A\u2190[2J\u2190]2;owned\u2022Z\u00a2")) << Pane().Text();
  EXPECT_NE(Pane().Rows()[0], "");  // nothing cleared the screen
}

TEST_F(TerminalTest, WithoutUtf8FileBytesShowAsQuestionMarks) {
  std::string config = ConfigNamed("A\x1b[2JZ\xe9");
  Start(config, {"LC_ALL=C"});
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  EXPECT_TRUE(Pane().WaitForText("A?[2JZ?")) << Pane().Text();
}

// The bytes the process has read so far (rchar of /proc/PID/io), or nothing where they cannot
// be read.
std::optional<long long> BytesRead(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    long long value = 0;
    if (!(io >> value)) break;
    if (name == "rchar:") return value;
  }
  return std::nullopt;
}

// A window too small for the screen shows the notice; keys typed while it stands answer
// nothing, as it says (the operator cannot see the question). Resized back, the screen comes
// back as it was, and takes keys again.
TEST_F(TerminalTest, ResizeBelowTheScreenAndBackLosesNothingAndKeysMeanwhileAnswerNothing) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("2");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
  Pane().Resize({60, 15});
  EXPECT_TRUE(Pane().WaitForText("at least 80 columns by 24 rows")) << Pane().Text();
  ASSERT_TRUE(Pane().WaitForText("Keys typed until then are ignored.")) << Pane().Text();
  const int pid = ProgramId();
  const std::optional<long long> before = BytesRead(pid);
  if (before) {
    Pane().SendText("1");
    Pane().SendKeys({"Enter"});
    // The keys are read while the window is still too small.
    ASSERT_TRUE(Pane().WaitUntil([&] { return BytesRead(pid).value_or(0) >= *before + 2; }));
  } else {
    std::printf("what a process has read cannot be seen here: no keys typed under the notice\n");
  }
  Pane().Resize(DefaultPaneSize());
  ExpectScreenAfter(config, "2\r");
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  EXPECT_TRUE(Pane().WaitForText("Current System File")) << Pane().Text();
  ExpectScreenAfter(config, "2\r1\r");
}

// Keys typed the moment the screen is back after the notice answer it: the window grown back is
// taken as it happens, and nothing read from then on is dropped.
TEST_F(TerminalTest, KeysTypedAtOnceAfterTheScreenComesBackAreKept) {
  std::string config = ExampleConfig();
  const std::vector<std::string> menu =
      ProgramPane::RowsInPane(ModelRun::Of(config, "").screen, 24);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Start(config);
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Pane().Resize({79, 24});
    ASSERT_TRUE(Pane().WaitForText("Keys typed until then are ignored.")) << Pane().Text();
    Pane().Resize({80, 24});
    ASSERT_TRUE(Pane().WaitUntil([&] { return Pane().Rows() == menu; })) << Pane().Text();
    Pane().SendText("2");  // at once: the redraw was seen no more than one look ago
    Pane().SendKeys({"Enter"});
    EXPECT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
    Pane().Resize(DefaultPaneSize());
    ExpectScreenAfter(config, "2\r");
    session.reset();
  }
}

// Row 25 is never written, so 24 rows show the whole screen; one column or row less gets the
// notice.
TEST_F(TerminalTest, AWindowOfTwentyFourRowsShowsEverything) {
  std::string config = ExampleConfig();
  Start(config);
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  for (TmuxSession::Size size : {TmuxSession::Size{79, 24}, TmuxSession::Size{80, 23}}) {
    Pane().Resize(size);
    EXPECT_TRUE(Pane().WaitForText("at least 80 columns by 24 rows")) << Pane().Text();
  }
  Pane().Resize({80, 24});
  std::vector<std::string> menu = ProgramPane::RowsInPane(ModelRun::Of(config, "").screen, 24);
  EXPECT_TRUE(Pane().WaitUntil([&] { return Pane().Rows() == menu; })) << Pane().Text();
  EXPECT_FALSE(Pane().WaitForText("at least 80 columns", std::chrono::milliseconds(0)));
  std::string typed = "1\r";
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  for (int i = 0; i < 14; ++i) {  // on through the scrolling of rows 1 to 24
    typed += "\r";
    Pane().SendKeys({"Enter"});
  }
  Screen model = ModelRun::Of(config, typed).screen;
  std::vector<std::string> expected = ProgramPane::RowsInPane(model, 24);
  EXPECT_TRUE(Pane().WaitUntil([&] { return Pane().Rows() == expected; })) << Pane().Text();
  Pane().Resize(DefaultPaneSize());
}

TEST_F(TerminalTest, FailureReportStaysReadableAfterTheRun) {
  Start("");  // no QKT.CNF: the program offers to create it
  ASSERT_TRUE(Pane().WaitForText("Would you like to create")) << Pane().Text();
  std::vector<std::string> report = ModelRun::Of("", "n").screen.Rows();
  Pane().SendText("n");
  EXPECT_EQ(Pane().WaitForExit(), 1);
  ExpectSettingsRestored();
  std::string shown = Pane().Text();
  for (const std::string& row : report) {
    if (!row.empty()) {
      EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
    }
  }
  EXPECT_NE(shown.find("in line#"), std::string::npos) << shown;
}

TEST_F(TerminalTest, ATerminalThatCannotShowTheScreenGetsThePlainForm) {
  for (const char* type : {"TERM=dumb", "TERM=no-such-terminal"}) {
    SCOPED_TRACE(type);
    Start(ExampleConfig(), {utf8Locale, type});
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Pane().SendText("2");
    Pane().SendKeys({"Enter"});
    ASSERT_TRUE(Pane().WaitForText("Select either 1, 2, 3 or 4")) << Pane().Text();
    EXPECT_TRUE(Pane().WaitForText("Vantorel Configuration Utility  Ver. 1.20.00", {}))
        << Pane().Text();
    Pane().SendKeys({"C-c"});  // the terminal's own interrupt character: SIGINT
    // A loaded machine may take its time to deliver the signal and to show the end.
    EXPECT_EQ(Pane().WaitForExit(std::chrono::seconds(30)), 130) << Pane().Text();
    ExpectSettingsRestored();
    session.reset();
  }
}

// The plain form on a terminal keeps its echo and line editing: each answer shows once, where
// it was typed, and standard error says in one line why the screen is not used.
TEST_F(TerminalTest, OnADumbTerminalEachAnswerShowsOnceAndStandardErrorSaysWhy) {
  static constexpr std::string_view promptShown = "Input change or <enter> to leave unchanged ?";
  session.emplace(std::string("exec ") + VANTOREL_PROGRAM + " 2>stderr.txt", directory.path(),
                  std::vector<std::string>{utf8Locale, "TERM=dumb"}, PaneSize{80, 50});
  ASSERT_TRUE(Pane().WaitForText("Would you like to create a configuration file")) << Pane().Text();
  Pane().SendText("y");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
  Pane().SendText("1");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText(promptShown)) << Pane().Text();
  Pane().SendText("NEW NAME");
  Pane().SendKeys({"Enter"});
  ASSERT_TRUE(Pane().WaitForText("Top end frequency is currently")) << Pane().Text();
  // The second change prompt stands below the first field's answer once the answer is taken.
  const auto prompts = [&] {
    std::vector<std::string> rows = Pane().Rows();
    return std::count_if(rows.begin(), rows.end(),
                         [](const std::string& row) { return row.starts_with(promptShown); });
  };
  ASSERT_TRUE(Pane().WaitUntil([&] { return prompts() == 2; })) << Pane().Text();

  std::vector<std::string> rows = Pane().Rows();
  const auto count = [&](std::string_view text) {
    return std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.find(text) != std::string::npos;
    });
  };
  const auto rowOf = [&](std::string_view text) {
    return std::find(rows.begin(), rows.end(), text) - rows.begin();
  };
  // Each answer stands once, behind its question: never again on a row of its own.
  EXPECT_LT(rowOf("Would you like to create a configuration file y"),
            static_cast<long>(rows.size()));
  for (const char* answer : {"y", "1", "NEW NAME"}) {
    EXPECT_EQ(rowOf(answer), static_cast<long>(rows.size())) << answer << "\n" << Pane().Text();
  }
  EXPECT_EQ(count("NEW NAME"), 1) << Pane().Text();
  const auto menu = rowOf("                     Please select either 1 or 2 ? 1");
  ASSERT_LT(menu + 1, static_cast<long>(rows.size())) << Pane().Text();
  EXPECT_EQ(rows[menu + 1], "Current System File =") << Pane().Text();
  const auto answer = rowOf(std::string(changePrompt) + "NEW NAME");
  ASSERT_LT(answer + 2, static_cast<long>(rows.size())) << Pane().Text();
  EXPECT_EQ(rows[answer + 1], "") << Pane().Text();
  EXPECT_TRUE(rows[answer + 2].starts_with("Top end frequency is currently")) << Pane().Text();

  Pane().SendKeys({"C-c"});
  EXPECT_EQ(Pane().WaitForExit(), 130);
  EXPECT_EQ(directory.Read("stderr.txt"),
            "vantorel-config: plain form, as TERM=dumb cannot show the 25x80 screen\n");
}

// Why the screen is not used, for each kind of terminal type that cannot show it and where the
// terminal library cannot be loaded (here a file under its name that is no library, found
// first): one line.
TEST_F(TerminalTest, ThePlainFormOnATerminalSaysWhyOnStandardError) {
  // A description without cursor addressing, compiled into the test's own terminfo directory.
  directory.Write("nocup.src",
                  "nocup|a terminal that cannot place its cursor,\n\tcols#80, lines#24, "
                  "cr=\\r, ind=\\n, bel=^G,\n");
  int ticStatus = -1;
  RunCommand({"tic", "-o", directory.PathOf("terminfo"), directory.PathOf("nocup.src")},
             &ticStatus);
  struct Case {
    std::vector<std::string> environment;
    std::string reason;
  };
  std::vector<Case> cases = {
      {{"TERM=dumb"}, "TERM=dumb cannot show the 25x80 screen"},
      {{"TERM=no-such-terminal"}, "the terminal type \"no-such-terminal\" is not known here"},
      {{"TERM="}, "TERM is not set"},
      {{"LD_LIBRARY_PATH=" + directory.path()},
       "the terminal library cannot be loaded (" + directory.PathOf(VANTOREL_TINFO_SONAME) +
           ": file too short)"},
  };
  directory.Write(VANTOREL_TINFO_SONAME, "");
  if (ticStatus == 0) {
    cases.push_back({{"TERMINFO=" + directory.PathOf("terminfo"), "TERM=nocup"},
                     "the terminal type \"nocup\" cannot place the cursor"});
  } else {
    std::printf("tic could not compile a terminal description here: its case is skipped\n");
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.reason);
    c.environment.insert(c.environment.begin(), utf8Locale);
    session.emplace(std::string("exec ") + VANTOREL_PROGRAM + " 2>stderr.txt", directory.path(),
                    c.environment);
    ASSERT_TRUE(Pane().WaitForText("Would you like to create a configuration file"))
        << Pane().Text();
    Pane().SendKeys({"C-c"});
    EXPECT_EQ(Pane().WaitForExit(), 130);
    EXPECT_EQ(directory.Read("stderr.txt"), "vantorel-config: plain form, as " + c.reason + "\n");
    session.reset();
  }
}

TEST_F(TerminalTest, PipedInputGivesAPlainTranscript) {
  directory.Write("QKT.CNF", ExampleConfig());
  session.emplace(std::string("printf '2\\n4\\n' | ") + VANTOREL_PROGRAM + " >transcript",
                  directory.path(), std::vector<std::string>{utf8Locale});
  EXPECT_EQ(Pane().WaitForExit(), 0);
  std::string transcript = directory.Read("transcript");
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos);
  EXPECT_NE(transcript.find("Please select either 1 or 2 ? 2\n"), std::string::npos) << transcript;
}

}  // namespace
}  // namespace vantorel::testing
