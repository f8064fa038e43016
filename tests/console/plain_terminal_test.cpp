// The plain form over pipes: the keys its input bytes make, and the transcript it writes for a
// scripted sequence of screens.

#include "console/plain_terminal.h"

#include "console/console.h"
#include "console/line_editor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantorel {
namespace {

using Kind = Key::Kind;

// A plain terminal reading `input` from a pipe (closed after it) and writing to a file.
class PlainTerminalTest : public ::testing::Test {
 protected:
  void Open(std::string_view input, bool utf8 = true, bool closeInput = true) {
    Close();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    inputFd_ = fds[0];
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    if (closeInput) {
      close(fds[1]);
    } else {
      writer_ = fds[1];
    }
    output_ = std::tmpfile();
    ASSERT_NE(output_, nullptr);
    terminal_ = OpenPlainTerminal(inputFd_, fileno(output_), utf8);
  }

  ~PlainTerminalTest() override { Close(); }

  void Close() {
    terminal_.reset();
    if (inputFd_ >= 0) close(inputFd_);
    if (writer_ >= 0) close(writer_);
    if (output_ != nullptr) std::fclose(output_);
    inputFd_ = writer_ = -1;
    output_ = nullptr;
  }

  // Every key up to the end of the input.
  std::vector<Key> AllKeys() {
    std::vector<Key> keys;
    try {
      for (;;) keys.push_back(terminal_->WaitKey());
    } catch (const InputEnded&) {
    }
    return keys;
  }

  // What has been written so far.
  std::string Transcript() {
    std::string text;
    std::rewind(output_);
    for (int c; (c = std::fgetc(output_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  // The transcript written by one Show of `screen`.
  std::string ShowAndTake(const Screen& screen) {
    std::size_t before = Transcript().size();
    terminal_->Show(screen);
    return Transcript().substr(before);
  }

  std::unique_ptr<Terminal> terminal_;
  int inputFd_ = -1;
  int writer_ = -1;
  std::FILE* output_ = nullptr;
};

TEST_F(PlainTerminalTest, InputBytesDecodeToKeys) {
  const Key enter = Key::Of(Kind::enter);
  const Key backspace = Key::Of(Kind::backspace);
  const Key escape = Key::Of(Kind::escape);
  const Key left = Key::Of(Kind::left);
  const Key other = Key::Of(Kind::other);
  struct Case {
    std::string input;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a Z~",
       {Key::Character('a'), Key::Character(' '), Key::Character('Z'), Key::Character('~')}},
      {"\r", {enter}},
      {"\n", {enter}},
      {"\r\n", {enter}},
      {"\r\r\n\n", {enter, enter, enter}},
      {"\n\r", {enter, enter}},
      {"1\r\n2\n", {Key::Character('1'), enter, Key::Character('2'), enter}},
      {"\b\x7f", {backspace, backspace}},
      {"\x1b[D", {left}},
      {"\x1b", {escape}},
      {"\x1b"
       "x",
       {escape, Key::Character('x')}},
      {"\x1b\x1b[D", {escape, left}},
      {"\x1b[A\x1b[1;5D\x1b[3~", {other, other, other}},
      {"\x1b[", {other}},
      {"\t\x01\x80\xff", {other, other, other, other}},
      // as every terminal's keys are read: Esc and what follows it at once are two keys, a
      // sequence broken off keeps the key that broke it, the keypad types, a character is one key
      {"22\x1b"
       "1\n",
       {Key::Character('2'), Key::Character('2'), escape, Key::Character('1'), enter}},
      {"\x1b[1\r", {other, enter}},
      {"\x1bOq\x1bOM", {Key::Character('1'), enter}},
      {"\xc3\xa9\x1a", {other, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    Open(c.input);
    EXPECT_EQ(AllKeys(), c.keys);
  }
}

// The rest of a sequence that comes after Esc within ESCDELAY milliseconds (25 unless set)
// makes one key with it; after that, Esc is a key of its own and the rest is read afresh.
TEST_F(PlainTerminalTest, EscapeWaitsForTheRestOfASequenceAsLongAsEscDelaySays) {
  const Key escape = Key::Of(Kind::escape);
  const Key left = Key::Of(Kind::left);
  struct Case {
    const char* escDelay;  // null: not set
    std::vector<Key> keys;
  };
  for (const Case& c : std::vector<Case>{
           {"3000", {left}},
           {nullptr, {escape, Key::Character('['), Key::Character('D')}},
           {"5", {escape, Key::Character('['), Key::Character('D')}},
       }) {
    SCOPED_TRACE(c.escDelay != nullptr ? c.escDelay : "unset");
    if (c.escDelay != nullptr) {
      ASSERT_EQ(setenv("ESCDELAY", c.escDelay, 1), 0);
    } else {
      ASSERT_EQ(unsetenv("ESCDELAY"), 0);
    }
    Open("\x1b", true, /*closeInput=*/false);
    unsetenv("ESCDELAY");  // read as the terminal opens
    const int writer = writer_;
    writer_ = -1;
    std::thread typist([writer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(write(writer, "[D", 2), 2);
      close(writer);
    });
    EXPECT_EQ(AllKeys(), c.keys);
    typist.join();
  }
}

// A single-key question takes the first key of the next line and drops the rest of it, so that
// the next line answers the next question.
TEST_F(PlainTerminalTest, AnAnswerKeyTakesTheFirstKeyOfItsLine) {
  const Key enter = Key::Of(Kind::enter);
  struct Case {
    std::string input;
    Key answer;
    std::vector<Key> after;
  };
  const std::vector<Case> cases = {
      {"y\n1\n", Key::Character('y'), {Key::Character('1'), enter}},
      {"yes\r\n2\r\n", Key::Character('y'), {Key::Character('2'), enter}},
      {"Y\r2", Key::Character('Y'), {Key::Character('2')}},
      {"n", Key::Character('n'), {}},
      {"\n1\n", enter, {Key::Character('1'), enter}},  // an empty line is its own answer
      {"\r\n1", enter, {Key::Character('1')}},
      {"\x1b[Ay\n3", Key::Of(Kind::other), {Key::Character('3')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    Open(c.input);
    EXPECT_EQ(terminal_->WaitAnswerKey(), c.answer);
    EXPECT_EQ(AllKeys(), c.after);
  }
}

TEST_F(PlainTerminalTest, EndOfInputKeepsThrowingAndCtrlCIsABreak) {
  Open(
      "a\x03"
      "b");
  EXPECT_EQ(terminal_->WaitKey(), Key::Character('a'));
  EXPECT_THROW(terminal_->WaitKey(), OperatorBreak);
  EXPECT_EQ(terminal_->WaitKey(), Key::Character('b'));
  EXPECT_THROW(terminal_->WaitKey(), InputEnded);
  EXPECT_THROW(terminal_->WaitKey(), InputEnded);
  terminal_->CheckInterrupts();  // the end of input is no interrupt
}

// A break byte ends the run wherever it stands, in the rest of an answer's line as well; it says
// that it came from the input, which a SIGINT does not.
TEST_F(PlainTerminalTest, ABreakByteInTheInputIsABreakFromTheInput) {
  struct Case {
    std::string input;
    bool answerFirst;  // the first key answers a single-key question
    std::vector<Key> before;
  };
  for (const Case& c : std::vector<Case>{
           {"\x03", false, {}},
           {"12\x03\n", false, {Key::Character('1'), Key::Character('2')}},
           {"y\x03\n2\n", true, {Key::Character('y')}},
           {"y\r\x03", true, {Key::Character('y')}},
           {"\x1b\x03", false, {Key::Of(Kind::escape)}},
           {"\x1b[2\x03", false, {Key::Of(Kind::other)}},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    Open(c.input);
    std::vector<Key> keys;
    try {
      if (c.answerFirst) keys.push_back(terminal_->WaitAnswerKey());
      for (;;) keys.push_back(terminal_->WaitKey());
    } catch (const OperatorBreak& caught) {
      EXPECT_TRUE(caught.inInput);
      EXPECT_EQ(keys, c.before);
      continue;
    } catch (const InputEnded&) {
    }
    ADD_FAILURE() << "no break";
  }
  Open("abc");
  raise(SIGINT);
  try {
    terminal_->WaitKey();
    ADD_FAILURE() << "no break";
  } catch (const OperatorBreak& caught) {
    EXPECT_FALSE(caught.inInput);
  }
}

TEST_F(PlainTerminalTest, AClosedInputIsAnEndedInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  std::FILE* output = std::tmpfile();
  auto terminal = OpenPlainTerminal(fds[0], fileno(output), true);
  EXPECT_THROW(terminal->WaitKey(), InputEnded);
  terminal.reset();
  std::fclose(output);
}

TEST_F(PlainTerminalTest, SignalsBecomeBreaksAndTerminations) {
  Open("abc");
  raise(SIGINT);
  EXPECT_THROW(terminal_->CheckInterrupts(), OperatorBreak);
  Open("abc");
  terminal_->CheckInterrupts();
  raise(SIGTERM);
  try {
    terminal_->WaitKey();
    FAIL() << "no signal";
  } catch (const TerminationSignal& signal) {
    EXPECT_EQ(signal.signal, SIGTERM);
  }
}

TEST_F(PlainTerminalTest, ASignalWakesABlockedKeyWait) {
  Open("", true, /*closeInput=*/false);  // no key will ever come
  pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(waiter, SIGHUP);
  });
  try {
    terminal_->WaitKey();
    ADD_FAILURE() << "no signal";
  } catch (const TerminationSignal& signal) {
    EXPECT_EQ(signal.signal, SIGHUP);
  }
  sender.join();
}

// The title's pause is for someone watching: with the transcript going to a file, it does not
// stand at all. Were it to stand, a hang-up from a watchdog would end it, and show.
TEST_F(PlainTerminalTest, NoPauseWhenTheOutputIsNoTerminal) {
  Open("");
  pthread_t waiter = pthread_self();
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!returned.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
      pthread_kill(waiter, SIGHUP);
    }
  });
  terminal_->Pause(std::chrono::hours(1));
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  EXPECT_NO_THROW(terminal_->CheckInterrupts()) << "the pause stood until the watchdog ended it";
}

TEST_F(PlainTerminalTest, TranscriptPrintsEachFinishedRowOnceAndThePromptBeforeAWait) {
  Open("");
  Screen screen;
  screen.ClearScreen();
  screen.SetCursor(2, 5);
  screen.PrintText("Title");
  screen.EndLine();
  screen.Write("Name ? ");
  EXPECT_EQ(ShowAndTake(screen), "\n    Title\nName ? ");
  screen.Write("ab");
  EXPECT_EQ(ShowAndTake(screen), "");  // the echo follows with its row
  screen.EraseBack();
  screen.Write("c");
  screen.EndLine();
  EXPECT_EQ(ShowAndTake(screen), "ac\n");
  screen.Write("Next ? ");
  EXPECT_EQ(ShowAndTake(screen), "Next ? ");
  screen.Write("x");
  screen.ClearScreen();  // the row is finished as it was last shown
  screen.Write("After");
  EXPECT_EQ(ShowAndTake(screen), "\nAfter");
  screen.EndLine();
  terminal_->Finish(screen, {});
  EXPECT_EQ(Transcript(), "\n    Title\nName ? ac\nNext ? \nAfter\n");
  EXPECT_EQ(Transcript().find('\x1b'), std::string::npos);
}

// A line written just before a clear, with no key wait between, still reaches the transcript.
TEST_F(PlainTerminalTest, TranscriptKeepsALineWrittenJustBeforeAClear) {
  Open("");
  Console console(*terminal_);
  console.PrintText("  Configuration file saved to Disk. Old file named to *.bak");
  console.EndLine();
  console.ClearScreen();
  terminal_->Finish(console.screen(), {});
  EXPECT_EQ(Transcript(), "  Configuration file saved to Disk. Old file named to *.bak\n");
}

TEST_F(PlainTerminalTest, TranscriptFollowsScrollingRows) {
  Open("");
  Screen screen;
  std::string expected;
  for (int line = 1; line <= 60; ++line) {
    std::string text = "line " + std::to_string(line);
    screen.PrintText(text);
    screen.EndLine();
    expected += text + "\n";
    if (line % 7 == 0) terminal_->Show(screen);  // several rows, and scrolls, between looks
  }
  screen.Write("? ");
  terminal_->Show(screen);
  screen.Write("12");
  terminal_->Show(screen);
  terminal_->Finish(screen, {});
  EXPECT_EQ(Transcript(), expected + "? 12\n");
}

TEST_F(PlainTerminalTest, FileBytesShowAsVisibleSubstitutes) {
  for (bool utf8 : {true, false}) {
    Open("", utf8);
    Screen screen;
    screen.PrintText("A\x1b[2J\x07\xe9 ");
    screen.EndLine();
    terminal_->Finish(screen, {});
    EXPECT_EQ(Transcript(), utf8 ? "A\u2190[2J\u2022\u0398\n" : "A?[2J??\n");
  }
}

// The plain form on a pseudo-terminal as the program finds it (canonical mode, echo on): what
// the terminal shows is read from the master side, and the operator types there.
class PlainOnTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminal here";
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    terminal_ = OpenPlainTerminal(slave_, slave_, true);
    console_.emplace(*terminal_);
  }

  void TearDown() override {
    if (reader_.joinable()) reader_.join();
    console_.reset();
    terminal_.reset();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // Reads what the terminal shows until `done` holds of it; false at the deadline.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done(shown_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char chunk[512];
      ssize_t count = read(master_, chunk, sizeof chunk);
      if (count <= 0) return false;
      shown_.append(chunk, static_cast<std::size_t>(count));
    }
    return true;
  }

  bool ReadUntilShown(const std::string& text) {
    return ReadUntil(
        [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
  }

  void Type(std::string_view text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The operator: types each answer once its prompt is on the terminal, after what was shown.
  void AnswerPrompts(std::vector<std::pair<std::string, std::string>> answers) {
    reader_ = std::thread([this, answers] {
      for (const auto& [prompt, answer] : answers) {
        std::size_t from = shown_.size();
        if (!ReadUntil([&](const std::string& shown) {
              return shown.find(prompt, from) != std::string::npos;
            })) {
          return;
        }
        Type(answer);
      }
    });
  }

  // Everything shown, once the run has finished and `last` stands on the terminal.
  std::string ShownAfterFinish(const std::string& last) {
    if (reader_.joinable()) reader_.join();
    terminal_->Finish(console_->screen(), {});
    EXPECT_TRUE(ReadUntilShown(last)) << ::testing::PrintToString(shown_);
    return shown_;
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<Terminal> terminal_;
  std::optional<Console> console_;
  std::thread reader_;
  std::string shown_;
};

// The terminal echoes the answer and its line end; the transcript does not repeat them.
TEST_F(PlainOnTerminalTest, ATypedAnswerShowsOnce) {
  AnswerPrompts({{"Name ? ", "ab c\n"}, {"Count ? ", "12\n"}});
  console_->PrintText("Title");
  console_->EndLine();
  console_->Write("Name ? ");
  EXPECT_EQ(ReadLine(*console_), "ab c");
  console_->EndLine();
  console_->EndLine();
  console_->Write("Count ? ");
  EXPECT_EQ(ReadLine(*console_), "12");
  console_->EndLine();
  console_->PrintText("Done");
  console_->EndLine();
  EXPECT_EQ(ShownAfterFinish("Done\r\n"), "Title\r\nName ? ab c\r\n\r\nCount ? 12\r\nDone\r\n");
}

// An answer longer than the rest of the row wraps on the screen; it still shows once.
TEST_F(PlainOnTerminalTest, AWrappingAnswerShowsOnce) {
  const std::string answer(60, 'w');
  AnswerPrompts({{"Input change or <enter> to leave unchanged ? ", answer + "\n"}});
  console_->Write("Input change or <enter> to leave unchanged ? ");
  EXPECT_EQ(ReadLine(*console_), answer);
  console_->EndLine();
  console_->PrintText("Next");
  console_->EndLine();
  EXPECT_EQ(ShownAfterFinish("Next\r\n"),
            "Input change or <enter> to leave unchanged ? " + answer + "\r\nNext\r\n");
}

// The single-key question: the answer's line shows as typed; output on the question's row after
// the answer (the failure report) follows on the next line; a clear adds no empty line.
TEST_F(PlainOnTerminalTest, AnAnswerKeyAndWhatFollowsItShowOnce) {
  AnswerPrompts({{"file ", "yes\n"}, {"2 ? ", "1\n"}, {"again ", "n\n"}});
  console_->Write("Create the file ");
  EXPECT_EQ(console_->WaitAnswerKey(), Key::Character('y'));
  console_->ClearScreen();
  console_->Write("Select 1 or 2 ? ");
  EXPECT_EQ(ReadLine(*console_), "1");
  console_->EndLine();
  console_->Write("Create it again ");
  EXPECT_EQ(console_->WaitAnswerKey(), Key::Character('n'));
  console_->PrintNumber(53);
  console_->NextZone();
  console_->PrintText("in line#");
  console_->PrintNumber(310);
  console_->EndLine();
  EXPECT_EQ(ShownAfterFinish("310\r\n"),
            "Create the file yes\r\nSelect 1 or 2 ? 1\r\nCreate it again n\r\n"
            " 53         in line# 310\r\n");
}

// A line typed before its prompt was shown was echoed above it: the transcript shows it after
// the prompt as well, so that the answer stands where it was taken.
TEST_F(PlainOnTerminalTest, ALineTypedAheadShowsWithItsPrompt) {
  Type("x\n");
  ASSERT_TRUE(ReadUntilShown("x\r\n"));
  console_->Write("Name ? ");
  EXPECT_EQ(ReadLine(*console_), "x");
  console_->EndLine();
  EXPECT_EQ(ShownAfterFinish("Name ? x\r\n"), "x\r\nName ? x\r\n");
}

}  // namespace
}  // namespace vantorel
