#include "console/plain_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "console/code_page.h"
#include "console/escape_delay.h"
#include "console/key_decoder.h"
#include "console/terminal_signals.h"

namespace vantorel {

namespace {

constexpr std::chrono::milliseconds outputStallLimit{5000};  // a reader that takes nothing

class PlainTerminal final : public Terminal {
 public:
  PlainTerminal(int inputFd, int outputFd, bool utf8, bool terminalEchoes, bool outputIsTerminal)
      : inputFd_(inputFd),
        outputFd_(outputFd),
        utf8_(utf8),
        terminalEchoes_(terminalEchoes),
        outputIsTerminal_(outputIsTerminal),
        escapeDelay_(EscapeDelay()) {}

  void Show(const Screen& screen) override;
  void BeforeClear(const Screen& screen) override { Show(screen); }
  Key WaitKey() override;
  Key WaitAnswerKey() override;
  void CheckInterrupts() override { signals_.ThrowIfPending(); }
  void Pause(std::chrono::milliseconds duration) override;
  void Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) override;

 private:
  bool Fill(std::chrono::milliseconds limit);
  bool FillWithout(bool echoFollowsOutput = false);
  void PrintCells(const Screen& screen, int row, int from, int to);
  void FinishRow(const Screen& screen, int row);
  void Emit();

  int inputFd_;
  int outputFd_;
  bool utf8_;
  // The input is a terminal in canonical mode that shows what is typed itself: a line typed
  // after the output stands on the terminal already, and is not printed again.
  bool terminalEchoes_;
  // Someone may be watching the transcript as it is written: a pause shows them the title.
  bool outputIsTerminal_;
  std::chrono::milliseconds escapeDelay_;  // for the rest of a sequence after Esc (ESCDELAY)
  SignalWatch signals_;

  // The keys of the input bytes, as every terminal's are read: no terminal description, so the
  // standard forms alone.
  KeyDecoder decoder_{KeyStrings{}};
  bool inputEnded_ = false;
  bool dropLine_ = false;  // the rest of the line of a single-key answer is still to be dropped

  // The transcript: rows above openRow_ are printed; of the open row, the first printed_
  // columns are.
  int openRow_ = 1;
  int printed_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t scrolls_ = 0;
  bool finished_ = false;
  // The terminal's own echo: the printable characters of the line last typed, which the screen
  // repeats from where the output stood; and whether its line end has put the terminal's
  // cursor at the start of a line that nothing has been printed on since.
  std::string echoed_;
  bool atLineStart_ = false;
  bool typedAhead_ = false;
  Screen lastShown_;
  std::string output_;
};

// Reads what has arrived, waiting up to `limit`; false when nothing came.
bool PlainTerminal::Fill(std::chrono::milliseconds limit) {
  if (inputEnded_ || !signals_.WaitReadable(inputFd_, limit)) return false;
  return FillWithout();
}

// With `echoFollowsOutput`, what is read was typed after the output so far was shown, and the
// terminal's echo stands right behind it.
bool PlainTerminal::FillWithout(bool echoFollowsOutput) {
  char chunk[4096];
  ssize_t count = read(inputFd_, chunk, sizeof chunk);
  if (count > 0) {
    decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(count)));
    if (terminalEchoes_ && echoFollowsOutput) {
      std::string_view typed(chunk, static_cast<std::size_t>(count));
      std::size_t lineEnd = typed.find_first_of("\r\n");
      echoed_.clear();
      for (unsigned char c : typed.substr(0, lineEnd)) {
        if (c >= 32 && c <= 126) echoed_ += static_cast<char>(c);
      }
      if (lineEnd != std::string_view::npos) atLineStart_ = true;
    }
    return true;
  }
  if (count == 0 || errno != EINTR) inputEnded_ = true;
  return false;
}

// The next key. A break byte (code 3) ends the run as the break key does, wherever it stands;
// Ctrl+Z's byte is no key here (a terminal that stops the program on Ctrl+Z does so itself).
Key PlainTerminal::WaitKey() {
  for (;;) {
    signals_.ThrowIfPending();
    std::optional<DecodedInput> input = decoder_.Next();
    if (!input) {
      if (decoder_.Waiting()) {
        // The rest of a sequence gets a moment to arrive.
        if (!Fill(escapeDelay_)) decoder_.Expire();
        continue;
      }
      if (inputEnded_) throw InputEnded{};
      if (signals_.WaitReadable(inputFd_)) FillWithout(!typedAhead_);
      typedAhead_ = false;
      continue;
    }
    if (input->kind == DecodedInput::Kind::interrupt) throw OperatorBreak{.inInput = true};
    const Key key = input->kind == DecodedInput::Kind::key ? input->key : Key::Of(Key::Kind::other);
    if (dropLine_) {
      dropLine_ = key.kind != Key::Kind::enter;
      continue;
    }
    return key;
  }
}

// The answer is the first key of the line; the rest of the line, its end included, goes with it.
Key PlainTerminal::WaitAnswerKey() {
  Key key = WaitKey();
  if (key.kind != Key::Kind::enter) dropLine_ = true;
  return key;
}

// The title's pause is for someone watching; a script that writes the transcript to a file or a
// pipe goes on at once.
void PlainTerminal::Pause(std::chrono::milliseconds duration) {
  if (outputIsTerminal_) signals_.WaitReadable(-1, duration);
}

// Prints the cells; those that repeat the terminal's own echo of the line typed are skipped.
void PlainTerminal::PrintCells(const Screen& screen, int row, int from, int to) {
  for (int column = from; column <= to; ++column) {
    unsigned char cell = screen.Cell(row, column);
    if (!echoed_.empty()) {
      if (cell == static_cast<unsigned char>(echoed_[0])) {
        echoed_.erase(0, 1);
        continue;
      }
      echoed_.clear();
    }
    output_ += VisibleText(cell, utf8_);
    atLineStart_ = false;
  }
}

// Prints what is left of `row` of `screen` after the printed columns, trailing blanks dropped,
// and ends the line, unless the terminal's echo of a line end has already ended it.
void PlainTerminal::FinishRow(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  std::size_t end = text.find_last_not_of(' ');
  int last = end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  PrintCells(screen, row, printed_ + 1, last);
  // A typed line that filled the row goes on at the start of the next.
  bool echoGoesOn = !echoed_.empty() && last == screenColumns;
  if (!echoGoesOn) echoed_.clear();
  if (atLineStart_) {
    atLineStart_ = echoGoesOn;
  } else {
    output_ += '\n';
  }
  printed_ = 0;
}

// Prints the rows the cursor has left since the last look, each once, and the start of the
// cursor's row up to the cursor when nothing of it is printed yet, so that a prompt is seen.
// A row that is cleared or scrolled away before the cursor leaves it is finished as it was last
// shown.
void PlainTerminal::Show(const Screen& screen) {
  if (finished_) return;
  // A line that can be read before this output is written was typed ahead: its echo stands
  // above the output, not behind it.
  if (terminalEchoes_) typedAhead_ = signals_.WaitReadable(inputFd_, std::chrono::milliseconds(0));
  std::uint64_t scrolled = screen.ScrollCount() - scrolls_;
  if (screen.ClearCount() != clears_ || scrolled >= static_cast<std::uint64_t>(openRow_)) {
    if (printed_ > 0) FinishRow(lastShown_, openRow_);
    echoed_.clear();  // the screen that would repeat the echo is gone
    openRow_ = 1;
  } else {
    openRow_ -= static_cast<int>(scrolled);
  }
  clears_ = screen.ClearCount();
  scrolls_ = screen.ScrollCount();

  for (; openRow_ < screen.CursorRow(); ++openRow_) FinishRow(screen, openRow_);
  // Where the terminal shows what is typed, everything up to the cursor is on it before a wait.
  if (openRow_ == screen.CursorRow() && (printed_ == 0 || terminalEchoes_)) {
    int from = printed_ + 1;
    printed_ = std::max(printed_, screen.CursorColumn() - 1);
    PrintCells(screen, openRow_, from, printed_);
  }
  lastShown_ = screen;
  Emit();
}

// The rows to keep stand in the transcript already.
void PlainTerminal::Finish(const Screen& last, const std::vector<std::string>& /*rowsToKeep*/) {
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
  termios settings{};
  bool terminalEchoes = isatty(inputFd) && isatty(outputFd) && tcgetattr(inputFd, &settings) == 0 &&
                        (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0;
  return std::make_unique<PlainTerminal>(inputFd, outputFd, utf8, terminalEchoes,
                                         isatty(outputFd) != 0);
}

}  // namespace vantorel
