#include "console/console.h"

#include "console/number_format.h"

namespace vantorel {

void Console::ClearScreen() {
  BeforeOutput();
  terminal_.BeforeClear(screen_);
  screen_.ClearScreen();
}

void Console::SetCursor(int row, int column) {
  BeforeOutput();
  screen_.SetCursor(row, column);
}

void Console::PrintText(std::string_view text) {
  BeforeOutput();
  screen_.PrintText(text);
}

void Console::PrintNumber(Real value) {
  BeforeOutput();
  screen_.PrintText(NumberItem(value));
}

void Console::EndLine() {
  BeforeOutput();
  screen_.EndLine();
}

void Console::TabTo(int column) {
  BeforeOutput();
  screen_.TabTo(column);
}

void Console::NextZone() {
  BeforeOutput();
  screen_.NextZone();
}

void Console::FieldLine(std::string_view label, Real value) {
  BeforeOutput();
  screen_.PrintText(label);
  screen_.PrintText(FixedText(value));
  screen_.EndLine();
}

void Console::Write(std::string_view text) {
  BeforeOutput();
  screen_.Write(text);
}

void Console::EraseBack() {
  BeforeOutput();
  screen_.EraseBack();
}

// The terminal is brought up to date only here and in Pause: output between two waits is
// gathered in the model and shown at once.
Key Console::WaitKey() {
  terminal_.Show(screen_);
  return terminal_.WaitKey();
}

Key Console::WaitAnswerKey() {
  terminal_.Show(screen_);
  return terminal_.WaitAnswerKey();
}

void Console::Pause(std::chrono::milliseconds duration) {
  terminal_.Show(screen_);
  terminal_.Pause(duration);
}

}  // namespace vantorel
