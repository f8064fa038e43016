/*
 * Plays a scripted queue of keys to the program under test. Type appends entries at the back,
 * WaitKey takes them from the front, and CheckInterrupts searches the whole queue for a break.
 */
#include "tests/support/scripted_terminal.h"

namespace vantorel::testing {

void ScriptedTerminal::Type(std::string_view typed) {
  for (char c : typed) {
    switch (c) {
      case '\r':
      case '\n':
        Press(Key::Of(Key::Kind::enter));
        break;
      case '\b':
        Press(Key::Of(Key::Kind::backspace));
        break;
      case '\x1b':
        Press(Key::Of(Key::Kind::escape));
        break;
      case '\x03':
        PressBreak();
        break;
      default:
        Press(c >= 32 && c <= 126 ? Key::Character(c) : Key::Of(Key::Kind::other));
        break;
    }
  }
}

Key ScriptedTerminal::WaitKey() {
  // An exhausted script throws instead of waiting, so a run that asks for too many keys ends
  // rather than hangs.
  if (keys_.empty()) throw InputEnded{};
  Entry entry = keys_.front();
  keys_.pop_front();
  if (entry.isBreak) throw OperatorBreak{};
  return entry.key;
}

// A break typed ahead acts at the next output, even before the keys typed in front of it.
void ScriptedTerminal::CheckInterrupts() {
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (it->isBreak) {
      // Only the first break is removed; keys ahead of it stay queued for WaitKey. Erasing
      // invalidates the iterator, so the loop must not continue.
      keys_.erase(it);
      throw OperatorBreak{};
    }
  }
}

void ScriptedTerminal::Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) {
  ++finishCount;
  keptAtFinish = rowsToKeep;
  shown.push_back(last);
}

}  // namespace vantorel::testing
