#include "editors/change_step.h"

#include <utility>

#include "config/number_text.h"
#include "console/number_format.h"
#include "editors/editors.h"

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
  if (capacity > 0 && stored >= static_cast<Real>(capacity + 1)) {
    stored = static_cast<Real>(capacity);
  }
  return stored;
}

void BlankLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.EndLine();
}

void SettingListing::AddLine(std::string_view entryName, std::size_t entryNumber,
                             Composition composition, std::string_view label,
                             std::string_view suffix, Real number, const std::string* text) {
  std::string line;
  if (!entryName.empty() && composition != Composition::entryLine) {
    line = std::string(entryName) + " #" + std::to_string(entryNumber) + "  ";
  }
  line += label;
  if (composition != Composition::textLine) line += NumberItem(number);
  line += suffix;
  if (text != nullptr) line += textForm(*text);
  lines.push_back(std::move(line));
}

std::span<const Editor> CategoryEditors(int category) {
  static constexpr Editor globalDefaults[] = {EditGlobalDefaults};
  static constexpr Editor passives[] = {EditEqualizersSplitterAndCouplers, EditTaps};
  static constexpr Editor actives[] = {EditBridgersAndAmpModules, EditStationsLevelsAndFwdEqs};
  switch (category) {
    case 1:
      return globalDefaults;
    case 2:
      return passives;
    case 3:
      return actives;
    default:
      return {};
  }
}

void Edit(Dialogue& dialogue, Editor editor) {
  ChangeWalk change{dialogue};
  RowWalk walk(change);
  editor(walk);
}

std::vector<std::string> SettingLines(
    const SystemConfig& config, const std::function<std::string(std::string_view)>& textForm) {
  SettingListing listing{config, textForm, {}};
  RowWalk walk(listing);
  for (int category = 1; category <= categoryCount; ++category) {
    for (Editor editor : CategoryEditors(category)) editor(walk);
  }
  return std::move(listing.lines);
}

}  // namespace vantorel
