#pragma once
// The built program in a tmux pane, for whole-program tests, beside the same run in-process:
//
//   ProgramPane pane;
//   pane.Start(ExampleConfig());
//   ModelRun model = ModelRun::Of(ExampleConfig(), "2\r");
//   pane.Type("2\r");
//   EXPECT_TRUE(pane.Shows(model.screen));
//
// The pane runs `sh -c 'stty -g >stty.before; vantorel-config; stty -g >stty.after'` in the
// fixture's directory, so a terminal the program left changed shows as two different snapshots
// (an interactive shell would mend it and hide the fault). The model runs the same keys over the
// same file with the clock's date, and keeps the screen it ends on and the file it saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "control/startup.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {

// The date of the machine's clock, which the built program stamps its saves with.
inline Date ClockDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

// The program run in-process on `config` (none when empty) with the keys `typed`, until it ends
// or the keys run out.
struct ModelRun {
  Screen screen;
  std::optional<ExitStatus> status;  // none when the keys ran out first
  std::optional<std::string> saved;  // "QKT.CNF" afterwards, when there is one

  static ModelRun Of(std::string_view config, std::string_view typed,
                     const std::function<void(FaultFileSystem&)>& faults = {}) {
    Session session(typed);
    session.dialogue.today = ClockDate;
    if (!config.empty()) session.directory.Write(configFileName, config);
    if (faults) faults(session.files);
    ModelRun run;
    const RunEnd end = RunProgram(session.dialogue);
    if (end.reason != EndReason::inputEnded) run.status = end.status;
    run.screen = session.console.screen();
    if (session.directory.Exists(configFileName)) {
      run.saved = session.directory.Read(configFileName);
    }
    return run;
  }
};

class ProgramPane {
 public:
  static constexpr const char* saveConfirmation =
      "  Configuration file saved to Disk. Old file named to *.bak";
  static constexpr const char* utf8Locale = "LC_ALL=C.UTF-8";

  // Writes `config` as "QKT.CNF" (none when empty) and starts the program in a new pane, in
  // the fixture's directory or in `subdirectory` of it; `prefix` goes in front of the program's
  // path on its command line (e.g. "setpriv ..."). The snapshots stay in the fixture's directory.
  void Start(std::string_view config, const std::vector<std::string>& environment = {utf8Locale},
             const std::string& prefix = "", const std::string& subdirectory = ".",
             const std::string& before = ":") {
    if (!config.empty()) directory.Write(configFileName, config);
    session.reset();
    for (const char* name : {"stty.before", "stty.after", "program.pid"}) {
      std::filesystem::remove(directory.PathOf(name));
    }
    session.emplace(before +
                        "; trap : INT; stty -g >stty.before; sh -c 'echo $$ >program.pid; cd " +
                        subdirectory + " && exec " + prefix + " " + VANTOREL_PROGRAM +
                        "'; status=$?; stty -g >stty.after; exit $status",
                    directory.path(), environment);
  }

  TmuxSession& Pane() { return *session; }

  // Types `keys` as the model reads them: "\r" or "\n" Enter, "\x1b" Esc, "\b" Backspace, every
  // other character as itself.
  void Type(std::string_view keys) {
    std::string text;
    for (char key : keys) {
      const char* named = key == '\r' || key == '\n' ? "Enter"
                          : key == '\x1b'            ? "Escape"
                          : key == '\b'              ? "BSpace"
                                                     : nullptr;
      if (named == nullptr) {
        text += key;
        continue;
      }
      if (!text.empty()) Pane().SendText(text);
      text.clear();
      Pane().SendKeys({named});
    }
    if (!text.empty()) Pane().SendText(text);
  }

  // The rows of `screen` as a pane of `height` rows shows them: a pane of 24 rows has no row 25,
  // which the program never writes (kept when it holds anything, so that the comparison fails).
  static std::vector<std::string> RowsInPane(const Screen& screen, int height) {
    std::vector<std::string> rows = screen.Rows();
    while (static_cast<int>(rows.size()) > height && rows.back().empty()) rows.pop_back();
    rows.resize(std::max(rows.size(), static_cast<std::size_t>(height)));
    return rows;
  }

  // What stays on the terminal after a save: the confirmation at the top.
  static Screen AfterTheSave() {
    Screen screen;
    screen.PrintText(saveConfirmation);
    screen.EndLine();
    return screen;
  }

  // Waits until the pane shows the rows and the cursor of `screen`.
  ::testing::AssertionResult Shows(const Screen& screen) {
    std::vector<std::string> rows = RowsInPane(screen, DefaultPaneSize().rows);
    TmuxSession::Cursor cursor{screen.CursorColumn() - 1, screen.CursorRow() - 1};
    if (!Pane().WaitUntil(
            [&] { return Pane().Rows() == rows && Pane().CursorPosition() == cursor; })) {
      return ::testing::AssertionFailure() << "the pane shows\n"
                                           << Pane().Text() << "instead of\n"
                                           << Joined(rows);
    }
    return ::testing::AssertionSuccess();
  }

  // After the program has ended: the pane's rows and cursor are the model's, the rows printed on
  // the normal screen from its top where the terminal has an alternate screen, left as drawn
  // where it has none.
  ::testing::AssertionResult ShowsAfterTheEnd(const Screen& screen) {
    std::vector<std::string> rows = RowsInPane(screen, DefaultPaneSize().rows);
    std::vector<std::string> shown = Pane().Rows();
    if (shown != rows) {
      return ::testing::AssertionFailure() << "the pane shows\n"
                                           << Joined(shown) << "instead of\n"
                                           << Joined(rows);
    }
    // The cursor stands where the shell's prompt is to follow: below what stays.
    TmuxSession::Cursor cursor{screen.CursorColumn() - 1, screen.CursorRow() - 1};
    if (Pane().CursorPosition() != cursor) {
      return ::testing::AssertionFailure()
             << "the cursor stands at column " << Pane().CursorPosition().column + 1 << " of row "
             << Pane().CursorPosition().row + 1 << " below\n"
             << Joined(shown);
    }
    return ::testing::AssertionSuccess();
  }

  void ExpectSettingsRestored() {
    ASSERT_TRUE(directory.Exists("stty.after")) << Pane().Text();
    EXPECT_EQ(directory.Read("stty.before"), directory.Read("stty.after"));
  }

  int ProgramId() { return std::stoi(directory.Read("program.pid")); }

  static std::string Joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
  }

  TempDirectory directory;
  std::optional<TmuxSession> session;
};

}  // namespace vantorel::testing
