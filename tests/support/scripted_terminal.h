#pragma once
// A terminal for tests: keys come from a script, every Show is recorded, and the end of the
// script is the end of the input.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"

namespace vantorel::testing {

// The keys of `count` empty answers.
inline std::string Enters(int count) {
  return std::string(static_cast<std::size_t>(count), '\r');
}

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;
  // Each character of `typed` is one key: "\r" or "\n" Enter, "\b" Backspace, "\x1b" Esc,
  // "\x03" an operator break; other characters are themselves.
  explicit ScriptedTerminal(std::string_view typed) { Type(typed); }

  void Type(std::string_view typed);
  void Press(Key key) { keys_.push_back({key, false}); }
  void PressBreak() { keys_.push_back({Key{}, true}); }

  void Show(const Screen& screen) override { shown.push_back(screen); }
  Key WaitKey() override;
  void CheckInterrupts() override;
  void Pause(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
  void Finish(const Screen& last, const std::vector<std::string>& rowsToKeep) override;

  std::size_t KeysLeft() const { return keys_.size(); }

  std::vector<Screen> shown;  // every screen shown, in order
  std::vector<std::chrono::milliseconds> pauses;
  int finishCount = 0;
  std::vector<std::string> keptAtFinish;

 private:
  struct Entry {
    Key key;
    bool isBreak;
  };
  std::deque<Entry> keys_;
};

}  // namespace vantorel::testing
