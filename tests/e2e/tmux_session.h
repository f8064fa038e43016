#pragma once
// A program running in a real terminal, for end-to-end tests: a private tmux server on a socket
// in a temporary directory runs one command in an 80x25 pane (or
// the size the test run asks for, see DefaultPaneSize), takes keys, and reports what the
// pane shows. Every wait polls against a deadline; nothing sleeps for a fixed time.
//
//   TmuxSession session("exec ./vantorel-config", directory, {"LC_ALL=C.UTF-8"});
//   ASSERT_TRUE(session.WaitForText("Please select either 1 or 2 ?"));
//   session.SendText("2");
//   session.SendKeys({"Enter"});
//   std::optional<int> status = session.WaitForExit();
//
// The command runs under /bin/sh in `workDirectory`, inside a wrapper that sets the pane title
// to an end mark holding the exit status after the command's last byte, and then keeps the pane
// alive (remain-on-exit is on as well), so the final screen can still be read. The destructor
// kills this session's own server and removes the temporary directory. A test program links the
// `tmux_harness` library (tests/e2e/CMakeLists.txt); sessions may run in parallel.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testing {

struct PaneSize {
  int columns = 80;
  int rows = 25;
};

// The terminal the tests run in, from the environment of the test run: VANTOREL_E2E_ROWS rows
// (25 when unset) of 80 columns, and the type VANTOREL_E2E_TERM (tmux's own when unset).
PaneSize DefaultPaneSize();
std::string DefaultTerminalType();

struct PaneCursor {
  int column = 0;  // from 0, as tmux counts
  int row = 0;
  bool operator==(const PaneCursor&) const = default;
};

class TmuxSession {
 public:
  using Size = PaneSize;
  using Cursor = PaneCursor;
  static constexpr std::chrono::milliseconds defaultDeadline{10000};

  // `environment` holds "NAME=value" settings exported before the command runs, after TERM
  // is set to DefaultTerminalType().
  TmuxSession(const std::string& command, const std::string& workDirectory,
              const std::vector<std::string>& environment = {}, Size size = DefaultPaneSize());
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name, each one key: "Enter", "Escape", "BSpace", "Left", "C-c", "C-z", "a".
  void SendKeys(const std::vector<std::string>& keys) const;
  // Text typed literally, character by character.
  void SendText(std::string_view text) const;

  // The pane's rows as shown now, trailing blanks removed, one entry per row of the pane.
  std::vector<std::string> Rows() const;
  // The rows joined by line feeds, for failure messages.
  std::string Text() const;
  Cursor CursorPosition() const;
  // The process id of the command's wrapper shell (the command itself when it was exec'ed).
  int ProcessId() const;

  void Resize(Size size) const;

  // Polls `condition` until it holds (true) or `deadline` has passed (false).
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = defaultDeadline) const;
  // Waits until some row holds `text`.
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds deadline = defaultDeadline) const;
  // Waits for the end mark; the command's exit status, or nothing at the deadline.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline = defaultDeadline) const;

  // The session's temporary directory (the socket and the wrapper live there).
  const std::string& Directory() const { return directory_; }

 private:
  // Runs tmux on this session's socket with `arguments`; its standard output.
  std::string Tmux(const std::vector<std::string>& arguments) const;
  std::string Display(const std::string& format) const;

  std::string directory_;
  std::string socket_;
};

// Runs `argv` with standard input from /dev/null; its standard output. Sets `status` to the
// exit status when given.
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr);

}  // namespace vantorel::testing
