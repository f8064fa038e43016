#pragma once
// The signals a terminal watches while a run is on. Their handlers only record the signal; the
// terminal acts on it at its next key wait or interrupt check, so that the one restore path of
// the run serves these ways out too.

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>

namespace vantorel {

// SIGINT (the operator break), SIGTERM, SIGHUP and SIGQUIT, for the lifetime of the object, and
// SIGWINCH when asked for. The ending signals' handlers are installed without SA_RESTART, and
// WaitReadable sleeps with the signals unblocked only inside ppoll, so a signal always wakes a
// blocked wait. SIGWINCH's handler has SA_RESTART, so that a resize interrupts no system call of
// the run but the waits (ppoll is never restarted). A signal that the process found ignored when
// it started (as under nohup) stays ignored. SIGPIPE is left to the program, which ignores it for
// the whole run. Every disposition replaced is given back as the object goes.
class SignalWatch {
 public:
  enum class Resizes { ignored, watched };
  explicit SignalWatch(Resizes resizes = Resizes::ignored);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Throws OperatorBreak for SIGINT, TerminationSignal for the others, once one has arrived.
  void ThrowIfPending() const;
  // Whether one of the signals that end the run has arrived.
  bool EndPending() const;
  // Whether SIGWINCH is watched: false when it was not asked for or is left ignored, and a new
  // window size must then be looked for.
  bool WatchesResizes() const { return replaced_[resizeIndex]; }
  // Whether SIGWINCH has arrived since the last call; the window size is to be read after it.
  bool TakeResize();
  // Waits until `fd` has input (or is at its end, or fails), a watched signal arrives, or `limit`
  // passes; a negative `fd` only waits. True when a read of `fd` will not block. Returns at once
  // while a SIGWINCH waits to be taken.
  bool WaitReadable(int fd, std::chrono::milliseconds limit) const;
  // As WaitReadable, without a time limit.
  bool WaitReadable(int fd) const;

 private:
  static constexpr int resizeIndex = 4;
  bool Wait(int fd, const timespec* limit) const;

  struct sigaction previous_[5];
  bool replaced_[5] = {};
};

// Puts the terminal back when the process dies of SIGSEGV, SIGBUS, SIGABRT, SIGFPE or SIGILL:
// the handler only calls tcsetattr with `saved` on `ttyFd` and write(2) of `resetBytes` on
// `outputFd`, then lets the signal take its default course.
class CrashRestore {
 public:
  CrashRestore(int ttyFd, const termios& saved, int outputFd, const std::string& resetBytes);
  ~CrashRestore();
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;

 private:
  struct sigaction previous_[5];
};

}  // namespace vantorel
