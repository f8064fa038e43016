// The signal watch: SIGWINCH is recorded apart from the signals that end the run, wakes a wait at
// once, and its disposition is given back as the watch goes.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "console/terminal.h"
#include "console/terminal_signals.h"

namespace vantorel {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The handler of `signo` as it is now.
void (*HandlerOf(int signo))(int) {
  struct sigaction current {};
  sigaction(signo, nullptr, &current);
  return current.sa_handler;
}

// A pipe with nothing written to it: never readable while the test runs.
class SignalWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int Silent() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(SignalWatchTest, AResizeIsTakenOnceAndEndsNothing) {
  SignalWatch watch(SignalWatch::Resizes::watched);
  ASSERT_TRUE(watch.WatchesResizes());
  EXPECT_FALSE(watch.TakeResize());
  ASSERT_EQ(raise(SIGWINCH), 0);
  EXPECT_FALSE(watch.EndPending());
  EXPECT_NO_THROW(watch.ThrowIfPending());
  EXPECT_TRUE(watch.TakeResize());
  EXPECT_FALSE(watch.TakeResize());
}

TEST_F(SignalWatchTest, AResizeWaitingToBeTakenEndsAWaitAtOnce) {
  SignalWatch watch(SignalWatch::Resizes::watched);
  ASSERT_EQ(raise(SIGWINCH), 0);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(watch.WaitReadable(Silent(), milliseconds(5000)));
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_TRUE(watch.TakeResize());
  // Once taken, the wait lasts its time again.
  const Clock::time_point again = Clock::now();
  EXPECT_FALSE(watch.WaitReadable(Silent(), milliseconds(50)));
  EXPECT_GE(Clock::now() - again, milliseconds(50));
}

TEST_F(SignalWatchTest, AResizeDuringAWaitWakesIt) {
  SignalWatch watch(SignalWatch::Resizes::watched);
  // The timer's signal arrives while the wait sleeps in ppoll.
  timer_t timer{};
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGWINCH;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  itimerspec in{};
  in.it_value.tv_nsec = 20'000'000;
  ASSERT_EQ(timer_settime(timer, 0, &in, nullptr), 0);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(watch.WaitReadable(Silent()));
  EXPECT_LT(Clock::now() - start, milliseconds(5000));
  EXPECT_TRUE(watch.TakeResize());
  timer_delete(timer);
}

TEST_F(SignalWatchTest, TheDispositionsAreGivenBackAsTheWatchGoes) {
  ASSERT_EQ(HandlerOf(SIGWINCH), SIG_DFL);
  ASSERT_EQ(HandlerOf(SIGTERM), SIG_DFL);
  {
    SignalWatch watch(SignalWatch::Resizes::watched);
    EXPECT_NE(HandlerOf(SIGWINCH), SIG_DFL);
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
  }
  EXPECT_EQ(HandlerOf(SIGWINCH), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

TEST_F(SignalWatchTest, WithoutResizesAskedForSigwinchIsLeftAlone) {
  SignalWatch watch;
  EXPECT_FALSE(watch.WatchesResizes());
  EXPECT_EQ(HandlerOf(SIGWINCH), SIG_DFL);
  ASSERT_EQ(raise(SIGWINCH), 0);  // its default action: nothing
  EXPECT_FALSE(watch.TakeResize());
}

// A SIGWINCH found ignored stays ignored, and a new window size must then be looked for.
TEST_F(SignalWatchTest, AnIgnoredSigwinchStaysIgnored) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGWINCH, &ignore, &previous), 0);
  {
    SignalWatch watch(SignalWatch::Resizes::watched);
    EXPECT_FALSE(watch.WatchesResizes());
    EXPECT_EQ(HandlerOf(SIGWINCH), SIG_IGN);
  }
  EXPECT_EQ(HandlerOf(SIGWINCH), SIG_IGN);
  sigaction(SIGWINCH, &previous, nullptr);
}

TEST_F(SignalWatchTest, AnEndingSignalStillEndsAfterAResize) {
  SignalWatch watch(SignalWatch::Resizes::watched);
  ASSERT_EQ(raise(SIGWINCH), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(watch.EndPending());
  EXPECT_THROW(watch.ThrowIfPending(), TerminationSignal);
  EXPECT_TRUE(watch.TakeResize());
}

}  // namespace
}  // namespace vantorel
