#include "console/tty_terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/escape_delay.h"
#include "console/key_decoder.h"
#include "console/render.h"
#include "console/terminal_signals.h"
#include "console/terminfo.h"

namespace vantorel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds lookInterval{5};  // CheckInterrupts reads no more often
// Without SIGWINCH (found ignored), a new window size is looked for this often while idle.
constexpr std::chrono::milliseconds resizeHeartbeat{250};
constexpr const char* tooSmallNotice =
    "Please make this window at least 80 columns by 24 rows.\n"
    "Keys typed until then are ignored.";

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

// Writes all of `bytes` to `fd`; false when the terminal refuses them.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The terminal type in TERM as it may be printed: printable characters only.
std::string PrintableType() {
  const char* type = std::getenv("TERM");
  std::string text;
  for (const char* c = type != nullptr ? type : ""; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    text += byte >= 32 && byte <= 126 ? *c : '?';
  }
  return text;
}

class TtyTerminal final : public Terminal {
 public:
  TtyTerminal() : decoder_(KeyStrings{}) {}
  ~TtyTerminal() override {
    modes_.Run();
    process_.Run();
  }
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  // Takes the terminal; empty when it shows the screen, else why it cannot.
  std::string Start();

  void Show(const Screen& screen) override;
  Key WaitKey() override;
  void CheckInterrupts() override;
  void Pause(std::chrono::milliseconds duration) override;
  void Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) override;

 private:
  bool HasAlternateScreen() const { return !terminal_.enterAlternate.empty(); }
  std::string Enter();
  void Output(const std::string& bytes);
  std::string Repaint();
  bool UpdateSize();
  void CheckSize();
  bool WaitInput(int fd, std::optional<Clock::time_point> deadline);
  void ArmCrashRestore();
  void ThrowIfInterrupted() const;
  void Drain();
  void Take(const DecodedInput& input);
  void Suspend();

  UndoStack process_;  // for the whole run: the signals
  UndoStack modes_;    // while the terminal is ours: raw mode, alternate screen, keypad, region
  std::optional<SignalWatch> signals_;
  std::optional<CrashRestore> crashRestore_;
  termios saved_{};
  TerminalCapabilities terminal_;
  std::chrono::milliseconds escapeDelay_ = defaultEscapeDelay;
  bool active_ = false;
  bool outputBroken_ = false;
  std::string leaving_;  // what the undos of the modes write, gathered into one write

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool breakPending_ = false;
  bool inputEnded_ = false;
  Clock::time_point lastLook_{};

  Screen latest_;                // the model as last given
  std::optional<Screen> shown_;  // what the terminal shows; none while the notice stands
  bool fits_ = true;
};

std::string TtyTerminal::Start() {
  const std::string type = PrintableType();
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return "the terminal's settings cannot be read";
  winsize size{};
  int rows = screenRows;
  int columns = screenColumns;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (std::string why = TerminfoUnavailable(); !why.empty()) return why;
  std::optional<TerminalDescription> description =
      ReadTerminalDescription(nullptr, STDOUT_FILENO, rows, columns, LocaleIsUtf8());
  if (!description) return "the terminal type \"" + type + "\" is not known here";
  terminal_ = std::move(description->capabilities);
  if (!terminal_.CanShowScreen()) {
    return "the terminal type \"" + type + "\" cannot place the cursor";
  }
  decoder_ = KeyDecoder(std::move(description->keys));
  escapeDelay_ = EscapeDelay();

  signals_.emplace(SignalWatch::Resizes::watched);
  process_.Push([this] { signals_.reset(); });

  // Ctrl+Z arrives as a key in raw mode; a stop request from elsewhere waits for it.
  struct sigaction ignore {};
  struct sigaction previousStop {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &previousStop);
  process_.Push([previousStop] { sigaction(SIGTSTP, &previousStop, nullptr); });

  ArmCrashRestore();
  process_.Push([this] { crashRestore_.reset(); });

  active_ = true;
  UpdateSize();  // a resize before SIGWINCH was watched is seen here
  fits_ = WindowFits(terminal_.rows, terminal_.columns);
  std::string entering = Enter();
  Output(entering + Repaint());
  return {};
}

void TtyTerminal::ArmCrashRestore() {
  crashRestore_.reset();
  std::string reset = terminal_.wholeRegion + terminal_.attributesOff + terminal_.keypadOff +
                      terminal_.exitAlternate + terminal_.cursorVisible;
  crashRestore_.emplace(STDIN_FILENO, saved_, STDOUT_FILENO, reset);
}

// Takes the terminal: raw mode, the alternate screen and the keypad's own keys, each pushed with
// its undo. The undos gather their bytes and the first change's undo writes them, then gives the
// settings back once they are out. The bytes that take it, to go out with the first repaint.
std::string TtyTerminal::Enter() {
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  modes_.Push([this] {
    if (!outputBroken_) WriteAll(STDOUT_FILENO, leaving_);
    leaving_.clear();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  });
  std::string entering = terminal_.enterAlternate + terminal_.keypadOn;
  if (!terminal_.enterAlternate.empty()) {
    modes_.Push([this] { leaving_ += terminal_.exitAlternate; });
  }
  if (!terminal_.keypadOn.empty()) modes_.Push([this] { leaving_ += terminal_.keypadOff; });
  // The scroll region is set by each full repaint; giving it back moves the cursor on most
  // terminals, so the cursor is put back where the screen had it, at the start of a row.
  modes_.Push([this] {
    if (terminal_.scrollRegion.empty()) return;
    leaving_ += terminal_.wholeRegion;
    if (HasAlternateScreen() || !shown_) return;
    const int row = std::min(shown_->CursorRow(), terminal_.rows);
    leaving_ += terminal_.Address(row, 1);
    if (shown_->CursorColumn() > 1) leaving_ += terminal_.carriageReturn + terminal_.scrollForward;
  });
  return entering;
}

void TtyTerminal::Output(const std::string& bytes) {
  if (bytes.empty() || outputBroken_) return;
  if (!WriteAll(STDOUT_FILENO, bytes)) outputBroken_ = true;
}

// The whole screen anew, or the notice while the window is too small for it.
std::string TtyTerminal::Repaint() {
  if (!fits_) {
    shown_.reset();
    return RenderNotice(tooSmallNotice, terminal_);
  }
  shown_ = latest_;
  return Render(nullptr, latest_, terminal_);
}

// Takes a new window size over; true when it changed.
bool TtyTerminal::UpdateSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  if (size.ws_row == terminal_.rows && size.ws_col == terminal_.columns) return false;
  ResizeCapabilities(terminal_, size.ws_row, size.ws_col);
  ArmCrashRestore();
  fits_ = WindowFits(terminal_.rows, terminal_.columns);
  return true;
}

// Takes a new window size over once SIGWINCH has told of one (at every look where it is not
// watched), and shows the screen or the notice for it at once.
void TtyTerminal::CheckSize() {
  if (signals_->WatchesResizes() && !signals_->TakeResize()) return;
  if (UpdateSize()) Output(Repaint());
}

// Waits until `fd` (none when negative) has input or `deadline` passes, taking every new window
// size as it comes; a resize neither ends the wait nor shortens it. True when a read of `fd`
// will not block; false at the deadline, or at once when a signal that ends the run has come.
bool TtyTerminal::WaitInput(int fd, std::optional<Clock::time_point> deadline) {
  for (;;) {
    if (signals_->EndPending()) return false;
    bool readable = false;
    if (deadline) {
      const Clock::time_point now = Clock::now();
      if (now >= *deadline) return false;
      readable =
          signals_->WaitReadable(fd, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
    } else if (signals_->WatchesResizes()) {
      readable = signals_->WaitReadable(fd);
    } else {
      readable = signals_->WaitReadable(fd, resizeHeartbeat);
    }
    CheckSize();
    if (readable) return true;
  }
}

void TtyTerminal::Show(const Screen& screen) {
  if (!active_) return;
  latest_ = screen;
  CheckSize();
  if (!fits_) return;
  Output(Render(shown_ ? &*shown_ : nullptr, screen, terminal_));
  shown_ = screen;
}

void TtyTerminal::ThrowIfInterrupted() const {
  signals_->ThrowIfPending();
  if (breakPending_) throw OperatorBreak{};
}

// Reads what has arrived and turns it into keys. Keys read while the notice stands are dropped:
// the operator cannot see what they would answer. The break and the suspend still act. Each
// key is taken by what the terminal showed while it was typed: the keys read are taken before a
// new window size is, so that those typed on the screen before it shrank are kept, and every
// key that follows a repaint of the screen is read after it, and kept.
void TtyTerminal::Drain() {
  char chunk[256];
  while (!inputEnded_ && signals_->WaitReadable(STDIN_FILENO, std::chrono::milliseconds(0))) {
    ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (count <= 0) {
      inputEnded_ = true;
      break;
    }
    decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(count)));
  }
  if (inputEnded_) decoder_.Expire();
  while (std::optional<DecodedInput> input = decoder_.Next()) Take(*input);
  CheckSize();
  lastLook_ = Clock::now();
}

void TtyTerminal::Take(const DecodedInput& input) {
  switch (input.kind) {
    case DecodedInput::Kind::interrupt:
      breakPending_ = true;
      return;
    case DecodedInput::Kind::suspend:
      Suspend();
      return;
    case DecodedInput::Kind::key:
      if (fits_) keys_.push_back(input.key);
      return;
  }
}

// Gives the terminal back, stops as a shell expects of Ctrl+Z, and takes it again on return.
void TtyTerminal::Suspend() {
  modes_.Run();
  struct sigaction standard {};
  struct sigaction previous {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &previous);
  raise(SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &previous, nullptr);
  tcgetattr(STDIN_FILENO, &saved_);  // the shell may have changed them meanwhile
  std::string entering = Enter();
  ArmCrashRestore();
  UpdateSize();
  Output(entering + Repaint());
}

Key TtyTerminal::WaitKey() {
  if (!active_) throw InputEnded{};
  for (;;) {
    ThrowIfInterrupted();
    Drain();
    ThrowIfInterrupted();
    if (!keys_.empty()) {
      Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (inputEnded_) throw InputEnded{};
    if (decoder_.Waiting()) {
      // Only the delay itself decides the held bytes; a resize meanwhile does not.
      if (!WaitInput(STDIN_FILENO, Clock::now() + escapeDelay_) && !signals_->EndPending()) {
        decoder_.Expire();
      }
      continue;
    }
    WaitInput(STDIN_FILENO, std::nullopt);
  }
}

void TtyTerminal::CheckInterrupts() {
  if (!active_) return;
  ThrowIfInterrupted();
  if (Clock::now() - lastLook_ < lookInterval) return;
  Drain();
  ThrowIfInterrupted();
}

void TtyTerminal::Pause(std::chrono::milliseconds duration) {
  if (active_) WaitInput(-1, Clock::now() + duration);
}

// What stays on the terminal after the run: the rows to keep. Where there is an alternate screen
// they are printed on the normal one as it comes back. Elsewhere the screen is left as drawn: the
// last screen, with the rows to keep written on it from its cursor when it does not show them
// (the save's confirmation on the screen the save cleared).
void TtyTerminal::Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) {
  if (!active_) return;
  std::vector<std::string> stays = rowsToKeep;
  if (!HasAlternateScreen()) {
    Screen drawn = last;
    if (last.RowsInUse() != stays) {
      for (const std::string& row : stays) {
        drawn.Write(row);
        if (drawn.CursorColumn() > 1) drawn.EndLine();
      }
    }
    Show(drawn);
    stays.clear();
  }
  active_ = false;
  modes_.Run();
  process_.Run();
  std::string text;
  for (const std::string& row : stays) {
    for (char cell : row) text += VisibleText(static_cast<unsigned char>(cell), terminal_.utf8);
    text += '\n';
  }
  if (!outputBroken_) WriteAll(STDOUT_FILENO, text);
}

}  // namespace

std::unique_ptr<Terminal> OpenTtyTerminal(std::string& whyNot) {
  auto terminal = std::make_unique<TtyTerminal>();
  whyNot = terminal->Start();
  if (!whyNot.empty()) return nullptr;
  return terminal;
}

}  // namespace vantorel
