#pragma once
// The console: the screen operations write the model; every keyboard wait first shows it on the
// terminal. Every output operation first acts on a pending operator break.

#include <chrono>
#include <string>
#include <string_view>

#include "config/system_config.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace vantorel {

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  const Screen& screen() const { return screen_; }

  void ClearScreen();
  void SetCursor(int row, int column);
  void PrintText(std::string_view text);
  void PrintNumber(Real value);  // the free number format
  void EndLine();
  void TabTo(int column);
  void NextZone();
  void FieldLine(std::string_view label, Real value);  // label, "##.##" value, line end
  // Prompt texts and the echo of typed keys: written without the fit rule, with the wrap.
  void Write(std::string_view text);
  void EraseBack();

  // One key, after showing the screen. Throws OperatorBreak, InputEnded or TerminationSignal.
  Key WaitKey();
  // The one key that answers a single-key question, after showing the screen; throws as
  // WaitKey.
  Key WaitAnswerKey();
  // Shows the screen and waits, reading and writing nothing.
  void Pause(std::chrono::milliseconds duration);
  // Throws OperatorBreak or TerminationSignal when one is pending, as before every output.
  void CheckInterrupts() { BeforeOutput(); }

 private:
  void BeforeOutput() { terminal_.CheckInterrupts(); }

  Terminal& terminal_;
  Screen screen_;
};

}  // namespace vantorel
