#pragma once
// The signals a terminal watches while a run is on. Their handlers only record the signal; the
// terminal acts on it at its next key wait or interrupt check, so that the one restore path of
// the run serves these ways out too.

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>

namespace vantorel {

// SIGINT (the operator break), SIGTERM, SIGHUP and SIGQUIT, for the lifetime of the object. The
// handlers are installed without SA_RESTART, and WaitReadable sleeps with the signals unblocked
// only inside ppoll, so a signal always wakes a blocked wait. A signal that the process found
// ignored when it started (as under nohup) stays ignored. SIGPIPE is left to the program, which
// ignores it for the whole run.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Throws OperatorBreak for SIGINT, TerminationSignal for the others, once one has arrived.
  void ThrowIfPending() const;
  // Waits until `fd` has input (or is at its end, or fails), a watched signal arrives, or `limit`
  // passes; a negative `fd` only waits. True when a read of `fd` will not block.
  bool WaitReadable(int fd, std::chrono::milliseconds limit) const;
  // As WaitReadable, without a time limit.
  bool WaitReadable(int fd) const;

 private:
  bool Wait(int fd, const timespec* limit) const;

  struct sigaction previous_[4];
  bool replaced_[4] = {};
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
