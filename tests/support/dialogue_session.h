#pragma once
// One dialogue's surroundings for a test: a fresh directory on the real file system (through a
// FaultFileSystem that fails nothing until told to), a scripted terminal that also keeps the
// screen as it stood before every output, a console, and a dialogue with a fixed date.

#include <string_view>
#include <vector>

#include "console/console.h"
#include "editors/dialogue.h"
#include "storage/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {

// The date of every in-process run, so that its saves are stamped "Conf. on 03-07-1991 for ".
inline Date Today() {
  return {3, 7, 1991};
}

// A scripted terminal that also sees the console's screen at every output and at the pause.
class WatchingTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;

  void CheckInterrupts() override;
  void Pause(std::chrono::milliseconds duration) override;

  const Console* console = nullptr;
  std::vector<Screen> beforeOutput;  // the screen just before each output operation
  std::vector<Screen> atPause;       // the screen while a pause lasts
  std::vector<std::size_t> keysLeftAtPause;
};

struct DialogueSession {
  explicit DialogueSession(std::string_view typed = "") : terminal(typed) {
    terminal.console = &console;
  }

  // True when some screen before an output operation showed `text` on `row`.
  bool ShowedRow(int row, std::string_view text) const;

  TempDirectory directory;
  PosixFileSystem disk{directory.path()};
  FaultFileSystem files{disk};
  WatchingTerminal terminal;
  Console console{terminal};
  Dialogue dialogue{console, files, Today, {}};
};

}  // namespace vantorel::testing
