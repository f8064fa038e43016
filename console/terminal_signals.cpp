#include "console/terminal_signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/terminal.h"

namespace vantorel {

namespace {

// The signals that end the run, then SIGWINCH (SignalWatch::resizeIndex).
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
constexpr int endingSignals = 4;
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

volatile sig_atomic_t pendingSignal = 0;

volatile sig_atomic_t resizePending = 0;

void RecordSignal(int signo) {
  pendingSignal = signo;
}

void RecordResize(int) {
  resizePending = 1;
}

// What the fatal-signal handler needs, written once before the handler is installed and only
// read by it; a handler can reach nothing else.
struct CrashState {
  int ttyFd = -1;
  int outputFd = -1;
  termios saved{};
  char bytes[256] = {};
  std::size_t length = 0;
};
CrashState crashState;

void RestoreAndDie(int signo) {
  tcsetattr(crashState.ttyFd, TCSANOW, &crashState.saved);
  ssize_t ignored = write(crashState.outputFd, crashState.bytes, crashState.length);
  (void)ignored;
  raise(signo);  // SA_RESETHAND: the default action follows as the handler returns
}

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : watchedSignals) sigaddset(&set, signo);
  return set;
}

}  // namespace

SignalWatch::SignalWatch(Resizes resizes) {
  pendingSignal = 0;
  resizePending = 0;
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR
  struct sigaction resize {};
  resize.sa_handler = RecordResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;  // the run goes on: nothing but the waits is to see EINTR
  const int count = resizes == Resizes::watched ? endingSignals + 1 : endingSignals;
  for (int i = 0; i < count; ++i) {
    if (sigaction(watchedSignals[i], nullptr, &previous_[i]) != 0) continue;
    if (previous_[i].sa_handler == SIG_IGN) continue;  // the user asked for it to be ignored
    replaced_[i] = sigaction(watchedSignals[i], i == resizeIndex ? &resize : &action, nullptr) == 0;
  }
}

SignalWatch::~SignalWatch() {
  for (int i = 0; i < endingSignals + 1; ++i) {
    if (replaced_[i]) sigaction(watchedSignals[i], &previous_[i], nullptr);
  }
}

bool SignalWatch::EndPending() const {
  return pendingSignal != 0;
}

bool SignalWatch::TakeResize() {
  if (resizePending == 0) return false;
  resizePending = 0;
  return true;
}

void SignalWatch::ThrowIfPending() const {
  int signo = pendingSignal;
  if (signo == SIGINT) throw OperatorBreak{};
  if (signo != 0) throw TerminationSignal{signo};
}

bool SignalWatch::WaitReadable(int fd, std::chrono::milliseconds limit) const {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  timespec span{static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::nanoseconds(limit - seconds).count())};
  return Wait(fd, &span);
}

bool SignalWatch::WaitReadable(int fd) const {
  return Wait(fd, nullptr);
}

// The signals stay blocked from the look at the flag until ppoll unblocks them atomically, so
// one that arrives in between still wakes the wait.
bool SignalWatch::Wait(int fd, const timespec* limit) const {
  sigset_t watched = WatchedSet();
  sigset_t original;
  sigprocmask(SIG_BLOCK, &watched, &original);
  bool readable = false;
  if (pendingSignal == 0 && resizePending == 0) {
    pollfd entry{fd, POLLIN, 0};
    int ready = ppoll(&entry, 1, limit, &original);
    readable = ready > 0 && entry.revents != 0;  // input, its end, or an error to read
  }
  sigprocmask(SIG_SETMASK, &original, nullptr);
  return readable;
}

CrashRestore::CrashRestore(int ttyFd, const termios& saved, int outputFd,
                           const std::string& resetBytes) {
  crashState.ttyFd = ttyFd;
  crashState.outputFd = outputFd;
  crashState.saved = saved;
  crashState.length = std::min(resetBytes.size(), sizeof crashState.bytes);
  std::memcpy(crashState.bytes, resetBytes.data(), crashState.length);
  struct sigaction action {};
  action.sa_handler = RestoreAndDie;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 5; ++i) sigaction(fatalSignals[i], &action, &previous_[i]);
}

CrashRestore::~CrashRestore() {
  for (int i = 0; i < 5; ++i) sigaction(fatalSignals[i], &previous_[i], nullptr);
}

}  // namespace vantorel
