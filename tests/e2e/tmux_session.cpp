/*
 * Runs a command inside a private tmux server and reads the pane back by polling. The constructor
 * writes a shell wrapper into a fresh temporary directory and starts tmux on a socket there; later
 * calls reach that server by passing the same socket path to a new tmux client process through
 * RunCommand. Screen rows, cursor, process id and exit status are parsed from what those clients
 * print. The exit status travels through the pane title, which the wrapper sets and WaitForExit
 * reads.
 */
#include "tests/e2e/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vantorel::testing {

namespace {

constexpr const char* sessionName = "e2e";
// Written by the wrapper script and matched as a prefix in WaitForExit, so both sides must keep
// using this constant.
constexpr const char* exitMark = "e2e-exit=";
constexpr std::chrono::milliseconds pollInterval{20};

// `text` in single quotes for /bin/sh.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string TrimmedRight(std::string text) {
  // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

PaneSize DefaultPaneSize() {
  PaneSize size;
  if (const char* rows = std::getenv("VANTOREL_E2E_ROWS"); rows != nullptr && *rows != '\0') {
    size.rows = std::atoi(rows);
  }
  return size;
}

std::string DefaultTerminalType() {
  const char* type = std::getenv("VANTOREL_E2E_TERM");
  return type == nullptr ? std::string() : std::string(type);
}

std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    unsetenv("TMUX");  // a test run from inside tmux still gets its own server
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit leaves the forked copy without running the parent's
    // exit handlers or flushing its buffers.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop below would never see end of file.
  close(out[1]);
  std::string output;
  char chunk[4096];
  // Output is drained before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t count; (count = read(out[0], chunk, sizeof chunk)) != 0;) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(chunk, static_cast<std::size_t>(count));
  }
  close(out[0]);
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and is reported as -1.
  if (status != nullptr) *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return output;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& workDirectory,
                         const std::vector<std::string>& environment, Size size) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/tmux.socket";

  std::string wrapper = directory_ + "/run.sh";
  {
    std::ofstream script(wrapper);
    script << "cd " << ShellQuoted(workDirectory) << " || exit 127\n";
    if (std::string type = DefaultTerminalType(); !type.empty()) {
      script << "export TERM=" << ShellQuoted(type) << "\n";
    }
    for (const std::string& setting : environment) {
      // Splits at the first equals sign, so a value may hold more of them: A=b=c exports A as
      // 'b=c'. Only the value is quoted.
      std::size_t equals = setting.find('=');
      script << "export " << setting.substr(0, equals) << "="
             << ShellQuoted(setting.substr(equals + 1)) << "\n";
    }
    // The wrapper outlives a Ctrl+C that the terminal sends as SIGINT, so the mark is always set.
    script << "trap : INT\n"
           << "( " << command << " )\n"
           << "printf '\\033]2;" << exitMark << "%d\\033\\\\' \"$?\"\n"
           << "exec sleep 86400\n";
  }
  int status = 0;
  // One invocation carries all three commands, separated by ";" arguments: new-session starts the
  // server, and the options are in place before the pane exists.
  RunCommand({"tmux",
              "-S",
              socket_,
              "-f",
              "/dev/null",
              "set-option",
              "-g",
              "remain-on-exit",
              "on",
              ";",
              "set-option",
              "-g",
              "remain-on-exit-format",
              "",
              ";",
              "new-session",
              "-d",
              "-s",
              sessionName,
              "-x",
              std::to_string(size.columns),
              "-y",
              std::to_string(size.rows),
              "sh " + ShellQuoted(wrapper)},
             &status);
  if (status != 0) {
    // A constructor that throws gets no destructor call, so the directory has to be removed here.
    std::filesystem::remove_all(directory_);
    throw std::runtime_error("tmux did not start");
  }
}

TmuxSession::~TmuxSession() {
  // The server is stopped first, because the socket needed to reach it lies in the directory
  // removed next.
  RunCommand({"tmux", "-S", socket_, "kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The exit status is dropped, so a failed tmux call shows up only as missing output; callers
  // that parse a number from it then get an exception from std::stoi.
  return RunCommand(argv);
}

std::string TmuxSession::Display(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", "-t", sessionName, format});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", sessionName};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::SendText(std::string_view text) const {
  // With -l tmux does not look up key names, so "Enter" is typed as five letters.
  Tmux({"send-keys", "-t", sessionName, "-l", std::string(text)});
}

std::vector<std::string> TmuxSession::Rows() const {
  std::istringstream captured(Tmux({"capture-pane", "-p", "-t", sessionName}));
  int height = std::stoi(Display("#{pane_height}"));
  std::vector<std::string> rows;
  for (std::string line; static_cast<int>(rows.size()) < height && std::getline(captured, line);) {
    rows.push_back(TrimmedRight(line));
  }
  // Pads with empty rows when the capture has fewer lines than the pane, so an index below the
  // pane height is valid.
  rows.resize(static_cast<std::size_t>(height));
  return rows;
}

std::string TmuxSession::Text() const {
  std::string text;
  for (const std::string& row : Rows()) text += row + "\n";
  return text;
}

TmuxSession::Cursor TmuxSession::CursorPosition() const {
  // Both coordinates come from one query and so belong to the same moment; "12,3" is column 12,
  // row 3.
  std::string position = Display("#{cursor_x},#{cursor_y}");
  std::size_t comma = position.find(',');
  return {std::stoi(position.substr(0, comma)), std::stoi(position.substr(comma + 1))};
}

int TmuxSession::ProcessId() const {
  return std::stoi(Display("#{pane_pid}"));
}

void TmuxSession::Resize(Size size) const {
  Tmux({"resize-window", "-t", sessionName, "-x", std::to_string(size.columns), "-y",
        std::to_string(size.rows)});
}

bool TmuxSession::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) const {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a zero
    // deadline, and once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pollInterval);
  }
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds deadline) const {
  return WaitUntil(
      [&] {
        // Rows are searched one by one with trailing blanks already cut, so text that wraps onto
        // the next row, or ends in blanks at a row's end, is not found.
        for (const std::string& row : Rows()) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      deadline);
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds deadline) const {
  std::optional<int> status;
  WaitUntil(
      [&] {
        std::string title = Display("#{pane_title}");
        // Until the wrapper sets the mark the title is something else and polling goes on;
        // "e2e-exit=130" then yields 130.
        if (title.rfind(exitMark, 0) != 0) return false;
        status = std::stoi(title.substr(std::string_view(exitMark).size()));
        return true;
      },
      deadline);
  return status;
}

}  // namespace vantorel::testing
