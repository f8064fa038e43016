#include "editors/change_step.h"

#include <utility>

#include "config/number_text.h"
#include "console/change_prompt.h"

namespace vantorel {

void ShowLine(Console& console, Composition composition, std::string_view label,
              std::string_view suffix, Real number, std::string_view text) {
  if (composition == Composition::valueLine) {
    console.FieldLine(label, number);
    return;
  }
  console.PrintText(label);
  if (composition != Composition::textLine) console.PrintNumber(number);
  if (!suffix.empty()) console.PrintText(suffix);
  if (composition != Composition::numberLine) console.PrintText(text);
  console.EndLine();
}

bool PromptForChange(Dialogue& dialogue) {
  PromptAnswer prompted = ChangePrompt(dialogue.console);
  dialogue.answer = std::move(prompted.answer);
  dialogue.changed = prompted.changed;
  return dialogue.changed;
}

Real NumberAnswer(std::string_view answer, int location, std::size_t capacity) {
  Real stored = StoreReal(NumberReading(answer), location);
  if (capacity > 0 && stored >= static_cast<Real>(capacity + 1)) {
    stored = static_cast<Real>(capacity);
  }
  return stored;
}

void BlankLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.EndLine();
}

}  // namespace vantorel
