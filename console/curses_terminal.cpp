#include "console/curses_terminal.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/terminal_signals.h"

namespace vantorel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int defaultEscapeDelay = 25;                     // milliseconds, unless ESCDELAY is set
constexpr std::chrono::milliseconds lookInterval{5};       // CheckInterrupts reads no more often
constexpr std::chrono::milliseconds resizeHeartbeat{250};  // a missed SIGWINCH is seen by then
constexpr const char* tooSmallNotice = "Please make this window at least 80 columns by 25 rows.";

// A terminal capability string, or empty when the terminal has none.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Every change made to the terminal is pushed with its undo; Run undoes them, last first, once.
class UndoStack {
 public:
  ~UndoStack() { Run(); }
  void Push(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
  void Run() {
    while (!undos_.empty()) {
      auto undo = std::move(undos_.back());
      undos_.pop_back();
      undo();
    }
  }

 private:
  std::vector<std::function<void()>> undos_;
};

class CursesTerminal final : public Terminal {
 public:
  CursesTerminal() = default;
  ~CursesTerminal() override { undo_.Run(); }
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  bool Start();

  void Show(const Screen& screen) override;
  Key WaitKey() override;
  void CheckInterrupts() override;
  void Pause(std::chrono::milliseconds duration) override;
  void Finish(const Screen& last, bool showLastScreen) override;

 private:
  void ThrowIfInterrupted() const;
  int Drain();
  void Take(int input);
  void Suspend();
  void RedrawAll();
  void DrawCell(int row, int column);
  void PlaceCursor();

  UndoStack undo_;
  std::optional<SignalWatch> signals_;
  std::optional<CrashRestore> crashRestore_;
  SCREEN* curses_ = nullptr;
  termios saved_{};
  bool utf8_ = false;
  bool active_ = false;

  std::deque<Key> keys_;
  bool breakPending_ = false;
  Clock::time_point lastLook_{};

  // The model as last shown; the ncurses window holds the same unless the terminal is too small.
  std::array<Screen::Row, screenRows> shown_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  std::uint64_t clears_ = 0;
  std::uint64_t scrolls_ = 0;
  bool fits_ = true;
};

bool CursesTerminal::Start() {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
  utf8_ = LocaleIsUtf8();

  // Installed before newterm, so that ncurses leaves SIGINT and SIGTERM to us.
  signals_.emplace();
  undo_.Push([this] { signals_.reset(); });

  // Ctrl+Z arrives as a key in raw mode; a stop request from elsewhere waits for it.
  struct sigaction ignore {};
  struct sigaction previousStop {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &previousStop);
  undo_.Push([previousStop] { sigaction(SIGTSTP, &previousStop, nullptr); });

  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) return false;
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(defaultEscapeDelay);
  undo_.Push([this] {
    endwin();
    delscreen(curses_);
    curses_ = nullptr;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  });
  if (Capability("cup").empty()) return false;

  std::string resetBytes;
  if (std::string csr = Capability("csr"); !csr.empty()) {
    resetBytes += tiparm(csr.c_str(), 0, LINES - 1);
  }
  resetBytes += Capability("sgr0") + Capability("rmkx") + Capability("rmcup") + Capability("cnorm");
  crashRestore_.emplace(STDIN_FILENO, saved_, STDOUT_FILENO, resetBytes);
  undo_.Push([this] { crashRestore_.reset(); });

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  idlok(stdscr, TRUE);
  for (auto& row : shown_) row.fill(' ');
  active_ = true;
  RedrawAll();
  return true;
}

void CursesTerminal::DrawCell(int row, int column) {
  unsigned char byte = shown_[row][column];
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(CodePage437(byte)), 0};
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  } else {
    mvwaddch(stdscr, row, column, byte >= 32 && byte <= 126 ? byte : '?');
  }
}

void CursesTerminal::PlaceCursor() {
  wmove(stdscr, cursorRow_ - 1, std::clamp(cursorColumn_, 1, screenColumns) - 1);
}

// Draws the whole model again, or the notice when the terminal is too small for it.
void CursesTerminal::RedrawAll() {
  fits_ = LINES >= screenRows && COLS >= screenColumns;
  werase(stdscr);
  if (fits_) {
    wsetscrreg(stdscr, 0, scrollingRows - 1);
    for (int row = 0; row < screenRows; ++row) {
      for (int column = 0; column < screenColumns; ++column) DrawCell(row, column);
    }
    PlaceCursor();
  } else {
    mvwaddnstr(stdscr, 0, 0, tooSmallNotice, std::max(COLS - 1, 0));
  }
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

// Scrolls first, as the model did, then draws only the cells that differ.
void CursesTerminal::Show(const Screen& screen) {
  if (!active_) return;
  if (screen.ClearCount() != clears_) {
    for (auto& row : shown_) row.fill(' ');
    if (fits_) werase(stdscr);
  } else if (std::uint64_t scrolled = screen.ScrollCount() - scrolls_; scrolled > 0) {
    int lines = static_cast<int>(std::min<std::uint64_t>(scrolled, scrollingRows));
    std::move(shown_.begin() + lines, shown_.begin() + scrollingRows, shown_.begin());
    for (int row = scrollingRows - lines; row < scrollingRows; ++row) shown_[row].fill(' ');
    if (fits_) {
      scrollok(stdscr, TRUE);
      wscrl(stdscr, lines);
      scrollok(stdscr, FALSE);  // a character in the last cell must not scroll the window
    }
  }
  clears_ = screen.ClearCount();
  scrolls_ = screen.ScrollCount();

  for (int row = 0; row < screenRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) {
      unsigned char cell = screen.Cell(row + 1, column + 1);
      if (cell == shown_[row][column]) continue;
      shown_[row][column] = cell;
      if (fits_) DrawCell(row, column);
    }
  }
  cursorRow_ = screen.CursorRow();
  cursorColumn_ = screen.CursorColumn();
  if (fits_) {
    PlaceCursor();
    wrefresh(stdscr);
  }
}

void CursesTerminal::ThrowIfInterrupted() const {
  signals_->ThrowIfPending();
  if (breakPending_) throw OperatorBreak{};
}

// Moves every key that has arrived into the queue; the number of inputs read.
int CursesTerminal::Drain() {
  int taken = 0;
  for (int input = wgetch(stdscr); input != ERR; input = wgetch(stdscr), ++taken) Take(input);
  lastLook_ = Clock::now();
  return taken;
}

void CursesTerminal::Take(int input) {
  switch (input) {
    case KEY_RESIZE:
      RedrawAll();
      return;
    case 3:  // Ctrl+C in raw mode
      breakPending_ = true;
      return;
    case 26:  // Ctrl+Z
      Suspend();
      return;
    case KEY_BACKSPACE:
    case 127:
    case 8:
      keys_.push_back(Key::Of(Key::Kind::backspace));
      return;
    case KEY_LEFT:
      keys_.push_back(Key::Of(Key::Kind::left));
      return;
    case 27:  // a lone ESC, once the escape delay has passed
      keys_.push_back(Key::Of(Key::Kind::escape));
      return;
    case '\r':
    case '\n':
    case KEY_ENTER:
      keys_.push_back(Key::Of(Key::Kind::enter));
      return;
    default:
      keys_.push_back(input >= 32 && input <= 126 ? Key::Character(static_cast<char>(input))
                                                  : Key::Of(Key::Kind::other));
      return;
  }
}

// Gives the terminal back, stops as a shell expects of Ctrl+Z, and draws the screen on return.
void CursesTerminal::Suspend() {
  endwin();
  struct sigaction standard {};
  struct sigaction previous {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &previous);
  raise(SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &previous, nullptr);
  RedrawAll();
}

// A terminal that keeps reporting input but yields none has hung up: its input has ended.
Key CursesTerminal::WaitKey() {
  if (!active_) throw InputEnded{};
  bool woken = false;
  int emptyWakeups = 0;
  for (;;) {
    ThrowIfInterrupted();
    int taken = Drain();
    ThrowIfInterrupted();
    if (!keys_.empty()) {
      Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    emptyWakeups = woken && taken == 0 ? emptyWakeups + 1 : 0;
    if (emptyWakeups > 3) throw InputEnded{};
    woken = signals_->WaitReadable(STDIN_FILENO, resizeHeartbeat);
  }
}

void CursesTerminal::CheckInterrupts() {
  if (!active_) return;
  ThrowIfInterrupted();
  if (Clock::now() - lastLook_ < lookInterval) return;
  if (signals_->WaitReadable(STDIN_FILENO, std::chrono::milliseconds(0))) {
    Drain();
  } else {
    lastLook_ = Clock::now();
  }
  ThrowIfInterrupted();
}

void CursesTerminal::Pause(std::chrono::milliseconds duration) {
  if (active_) signals_->WaitReadable(-1, duration);
}

void CursesTerminal::Finish(const Screen& last, bool showLastScreen) {
  if (!active_) return;
  active_ = false;
  undo_.Run();
  if (!showLastScreen) return;
  // The alternate screen is gone: what the report said is printed on the normal one.
  std::vector<std::string> rows = last.Rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (const std::string& row : rows) {
    for (char cell : row) text += VisibleText(static_cast<unsigned char>(cell), utf8_);
    text += '\n';
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A newterm that fails on an unknown terminal type keeps its first allocation for good.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n";
}
#endif

std::unique_ptr<Terminal> OpenCursesTerminal() {
  auto terminal = std::make_unique<CursesTerminal>();
  if (!terminal->Start()) return nullptr;
  return terminal;
}

}  // namespace vantorel
