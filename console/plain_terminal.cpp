#include "console/plain_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/code_page.h"
#include "console/terminal_signals.h"

namespace vantorel {

namespace {

constexpr std::chrono::milliseconds escapeDelay{25};
constexpr std::chrono::milliseconds outputStallLimit{5000};  // a reader that takes nothing

class PlainTerminal final : public Terminal {
 public:
  PlainTerminal(int inputFd, int outputFd, bool utf8)
      : inputFd_(inputFd), outputFd_(outputFd), utf8_(utf8) {}

  void Show(const Screen& screen) override;
  void BeforeClear(const Screen& screen) override { Show(screen); }
  Key WaitKey() override;
  void CheckInterrupts() override { signals_.ThrowIfPending(); }
  void Pause(std::chrono::milliseconds duration) override { signals_.WaitReadable(-1, duration); }
  void Finish(const Screen& last, bool showLastScreen) override;

 private:
  bool Fill(std::chrono::milliseconds limit);
  bool FillWithout();
  bool Available(std::size_t count);
  unsigned char Take() { return static_cast<unsigned char>(input_[next_++]); }
  Key AfterEscape();
  void PrintCells(const Screen& screen, int row, int from, int to);
  void FinishRow(const Screen& screen, int row);
  void Emit();

  int inputFd_;
  int outputFd_;
  bool utf8_;
  SignalWatch signals_;

  std::string input_;  // bytes read and not yet taken start at next_
  std::size_t next_ = 0;
  bool inputEnded_ = false;
  bool afterCarriageReturn_ = false;

  // The transcript: rows above openRow_ are printed; of the open row, the first printed_
  // columns are.
  int openRow_ = 1;
  int printed_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t scrolls_ = 0;
  bool finished_ = false;
  Screen lastShown_;
  std::string output_;
};

// Reads what has arrived, waiting up to `limit`; false when nothing came.
bool PlainTerminal::Fill(std::chrono::milliseconds limit) {
  if (inputEnded_ || !signals_.WaitReadable(inputFd_, limit)) return false;
  return FillWithout();
}

bool PlainTerminal::FillWithout() {
  char chunk[4096];
  ssize_t count = read(inputFd_, chunk, sizeof chunk);
  if (count > 0) {
    if (next_ == input_.size()) input_.clear(), next_ = 0;
    input_.append(chunk, static_cast<std::size_t>(count));
    return true;
  }
  if (count == 0 || errno != EINTR) inputEnded_ = true;
  return false;
}

// True when `count` bytes are waiting, giving the rest of a key sequence a moment to arrive.
bool PlainTerminal::Available(std::size_t count) {
  while (input_.size() - next_ < count) {
    if (!Fill(escapeDelay)) return false;
  }
  return true;
}

Key PlainTerminal::WaitKey() {
  for (;;) {
    signals_.ThrowIfPending();
    if (next_ == input_.size()) {
      if (inputEnded_) throw InputEnded{};
      if (signals_.WaitReadable(inputFd_)) FillWithout();
      continue;
    }
    unsigned char byte = Take();
    bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = false;
    switch (byte) {
      case '\n':
        if (afterCarriageReturn) continue;  // CR LF is one Enter
        return Key::Of(Key::Kind::enter);
      case '\r':
        afterCarriageReturn_ = true;
        return Key::Of(Key::Kind::enter);
      case 8:
      case 127:
        return Key::Of(Key::Kind::backspace);
      case 3:
        throw OperatorBreak{};
      case 27:
        return AfterEscape();
      default:
        if (byte >= 32 && byte <= 126) return Key::Character(static_cast<char>(byte));
        return Key::Of(Key::Kind::other);
    }
  }
}

// ESC [ D is the Left arrow, any other control sequence ESC [ ... is some other key, and an ESC
// followed by anything else (or by nothing) is Esc itself.
Key PlainTerminal::AfterEscape() {
  if (!Available(1) || input_[next_] != '[') return Key::Of(Key::Kind::escape);
  ++next_;
  bool plain = true;
  while (Available(1)) {
    unsigned char byte = Take();
    if (byte >= 0x20 && byte <= 0x3F) {
      plain = false;  // parameters or intermediates: not the bare Left arrow
      continue;
    }
    if (plain && byte == 'D') return Key::Of(Key::Kind::left);
    break;
  }
  return Key::Of(Key::Kind::other);
}

void PlainTerminal::PrintCells(const Screen& screen, int row, int from, int to) {
  for (int column = from; column <= to; ++column) {
    output_ += VisibleText(screen.Cell(row, column), utf8_);
  }
}

// Prints what is left of `row` of `screen` after the printed columns, trailing blanks dropped,
// and ends the line.
void PlainTerminal::FinishRow(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  std::size_t end = text.find_last_not_of(' ');
  int last = end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  PrintCells(screen, row, printed_ + 1, last);
  output_ += '\n';
  printed_ = 0;
}

// Prints the rows the cursor has left since the last look, each once, and the start of the
// cursor's row up to the cursor when nothing of it is printed yet, so that a prompt is seen.
// A row that is cleared or scrolled away before the cursor leaves it is finished as it was last
// shown.
void PlainTerminal::Show(const Screen& screen) {
  if (finished_) return;
  std::uint64_t scrolled = screen.ScrollCount() - scrolls_;
  if (screen.ClearCount() != clears_ || scrolled >= static_cast<std::uint64_t>(openRow_)) {
    if (printed_ > 0) FinishRow(lastShown_, openRow_);
    openRow_ = 1;
  } else {
    openRow_ -= static_cast<int>(scrolled);
  }
  clears_ = screen.ClearCount();
  scrolls_ = screen.ScrollCount();

  for (; openRow_ < screen.CursorRow(); ++openRow_) FinishRow(screen, openRow_);
  if (openRow_ == screen.CursorRow() && printed_ == 0) {
    printed_ = screen.CursorColumn() - 1;
    PrintCells(screen, openRow_, 1, printed_);
  }
  lastShown_ = screen;
  Emit();
}

void PlainTerminal::Finish(const Screen& last, bool /*showLastScreen: the transcript has it*/) {
  if (finished_) return;
  Show(last);
  if (printed_ > 0) FinishRow(last, openRow_);
  Emit();
  finished_ = true;
}

// Writes the transcript so far. An output that takes no more (its reader gone, a full disk, a
// device that fails) loses this part of the transcript and nothing else: the run goes on, and
// its save does not depend on it. An output left non-blocking by another program is waited for.
void PlainTerminal::Emit() {
  std::size_t done = 0;
  while (done < output_.size()) {
    ssize_t count = write(outputFd_, output_.data() + done, output_.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd entry{outputFd_, POLLOUT, 0};
      if (poll(&entry, 1, static_cast<int>(outputStallLimit.count())) > 0) continue;
    }
    break;
  }
  output_.clear();
}

}  // namespace

std::unique_ptr<Terminal> OpenPlainTerminal(int inputFd, int outputFd, bool utf8) {
  return std::make_unique<PlainTerminal>(inputFd, outputFd, utf8);
}

}  // namespace vantorel
