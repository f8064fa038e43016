/*
 * Keeps a copy of the console's screen at each output check and each pause before the scripted
 * terminal takes over, so that a test can search afterwards what was shown.
 */
#include "tests/support/dialogue_session.h"

namespace vantorel::testing {

void WatchingTerminal::CheckInterrupts() {
  if (console != nullptr) beforeOutput.push_back(console->screen());
  ScriptedTerminal::CheckInterrupts();
}

void WatchingTerminal::Pause(std::chrono::milliseconds duration) {
  if (console != nullptr) atPause.push_back(console->screen());
  keysLeftAtPause.push_back(KeysLeft());
  ScriptedTerminal::Pause(duration);
}

bool DialogueSession::ShowedRow(int row, std::string_view text) const {
  for (const Screen& screen : terminal.beforeOutput) {
    // `row` counts from 1: row 1 reads Rows()[0].
    if (screen.Rows()[row - 1] == text) return true;
  }
  return false;
}

}  // namespace vantorel::testing
