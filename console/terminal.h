#pragma once
// The interface between the console and whatever shows the screen and reads the keys: the
// terminal itself, a plain transcript for pipes, or a scripted one in tests.

#include <chrono>
#include <string>
#include <vector>

#include "console/screen.h"

namespace vantorel {

struct Key {
  enum class Kind { character, backspace, left, escape, enter, other };
  Kind kind = Kind::other;
  char character = 0;  // for Kind::character: a printable character, 32 to 126

  static Key Character(char c) { return {Kind::character, c}; }
  static Key Of(Kind kind) { return {kind, 0}; }
  bool operator==(const Key&) const = default;
};

// Ways out that are not failures. A terminal throws them from WaitKey and CheckInterrupts.
struct OperatorBreak {   // Ctrl+C: the run ends at once, without a report, saving nothing
  bool inInput = false;  // a break byte (code 3) read from input that is no terminal's keys
};
struct InputEnded {};       // the input ended while a key was awaited: ends as a break
struct TerminationSignal {  // SIGTERM, SIGHUP or SIGQUIT: ends as a break, then re-raised
  int signal;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes the terminal show `screen` as it is now, cursor included.
  virtual void Show(const Screen& screen) = 0;
  // The next key; keys typed earlier, even before the first read, are kept for it. Never a
  // resize or "no key". May throw OperatorBreak, InputEnded or TerminationSignal.
  virtual Key WaitKey() = 0;
  // The key that answers a single-key question. A form that reads whole lines takes the first
  // key of the next line and drops the rest of that line, so that the line after it answers
  // the next question; a form that reads keys as they are typed takes the next key.
  virtual Key WaitAnswerKey() { return WaitKey(); }
  // Throws OperatorBreak or TerminationSignal when one is pending; other keys typed meanwhile
  // stay for the next WaitKey. Called before every screen output.
  virtual void CheckInterrupts() = 0;
  // The screen is about to be cleared. A form that keeps a transcript prints what `screen`
  // shows that it has not printed yet; a form that shows the screen itself has nothing to do.
  virtual void BeforeClear(const Screen& screen) { (void)screen; }
  // Waits for `duration`, reading nothing and writing nothing but the screen anew for a new
  // window size; typed keys stay queued.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // Called once as the run ends, with the screen as the run left it: gives the terminal back as
  // it was found, and leaves `rowsToKeep` readable for the user afterwards (none, the save's
  // confirmation, or the last screen's rows with a failure report).
  virtual void Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) = 0;
};

}  // namespace vantorel
