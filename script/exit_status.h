#pragma once
// The exit status of the program, one enumeration for the dialogue, the reports and every
// command. Some values go by more than one name, each the word of the command that gives it.

namespace vantorel {

enum class ExitStatus : int {
  // 0: the run saved; --check found the file clean; a command did what it was asked; --diff
  // found the settings equal.
  saved = 0,
  clean = 0,
  done = 0,
  // 1: a failure report ended the run; a load would fail; a file cannot be read or written.
  failureReported = 1,
  loadFails = 1,
  fileTrouble = 1,
  differ = 1,  // --diff: the settings differ
  // 2: a wrong argument; a bad request of a script (an unknown key, a malformed value).
  usage = 2,
  badRequest = 2,
  diffTrouble = 2,  // --diff: a file cannot be read or does not load
  // 3: the file loads with warnings, or holds what a save would change.
  warnings = 3,
  // 4: a key names an entry beyond its list's count.
  noSuchEntry = 4,
  // 5: another run holds the lock of the directory (for as long as --wait waited).
  locked = 5,
  // 6: the run or command saved, but the directory then failed to sync: the change is made and
  // not known to be on disk.
  notOnDisk = 6,
  // 130: Ctrl+C, a break byte in piped input, or the input ended before the run did.
  operatorBreak = 130,
};

// The status of a command ended by `signal`, as a shell tells it: 128 and the signal's number.
constexpr ExitStatus EndedBySignal(int signal) {
  return static_cast<ExitStatus>(128 + signal);
}

// The status as the process exits with it.
constexpr int ExitCode(ExitStatus status) {
  return static_cast<int>(status);
}

// A status is the number the process exits with, as a script that runs it sees it.
constexpr bool operator==(ExitStatus status, int code) {
  return ExitCode(status) == code;
}

}  // namespace vantorel
