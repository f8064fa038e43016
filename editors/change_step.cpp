/*
 * Shows one row's line, prompts, and writes a non-empty answer straight into the dialogue's
 * record; an empty answer leaves the field untouched. The kind of field picks the path: numbers
 * pass through NumberAnswer, texts through MendedText.
 */
#include "editors/change_step.h"

#include <string>

#include "config/config_file.h"
#include "config/number_text.h"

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

Real NumberAnswer(std::string_view answer, int location, std::size_t capacity) {
  Real stored = StoreReal(NumberReading(answer), location);
  // The limit is compared with capacity + 1 so that a fraction survives: with a capacity of 20,
  // 20.5 stays 20.5 and 21 becomes 20. A capacity of 0 means no limit.
  if (capacity > 0 && stored >= static_cast<Real>(capacity + 1)) {
    stored = static_cast<Real>(capacity);
  }
  return stored;
}

void ChangeStep(Dialogue& dialogue, const Row& row, std::size_t entry) {
  if (row.listedOnly) return;
  const ConfigField& field = *row.field;
  const ScreenWords& words = field.screen;
  if (HoldsNumber(field)) {
    Real& value = *field.number.at(dialogue.config, entry);
    ShowLine(dialogue.console, row.composition, words.label, words.suffix, value, {});
    const std::string answer = ChangePrompt(dialogue.console);
    if (!answer.empty()) {
      value = NumberAnswer(answer, field.storeLocation,
                           field.counted != nullptr ? field.counted->capacity : 0);
    }
  } else {
    std::string& text = *field.text.at(dialogue.config, entry);
    // The entry's number goes along for both text compositions, but ShowLine prints it only for an
    // entry line.
    ShowLine(dialogue.console, row.composition, words.label, words.suffix, static_cast<Real>(entry),
             text);
    const std::string answer = ChangePrompt(dialogue.console);
    if (!answer.empty()) text = MendedText(answer);
  }
}

void BlankLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.EndLine();
}

}  // namespace vantorel
