#include "editors/editors.h"

#include <string>

#include "console/number_format.h"

namespace vantorel {

void WalkEditor(const Editor& editor, const SystemConfig& config,
                const std::function<void(const Row& row, const ConfigKey& key)>& row,
                const std::function<void(int count)>& blankLines) {
  const auto take = [&](const Row& step, const FieldList* list, std::size_t entry) {
    if (step.field != nullptr) row(step, ConfigKey{step.field, list, entry});
    if (step.blankLines > 0) blankLines(step.blankLines);
  };
  const std::span<const Row> rows = editor.rows;
  for (std::size_t at = 0; at < rows.size();) {
    const Row& step = rows[at++];
    take(step, nullptr, 0);
    if (step.field == nullptr || step.field->counted == nullptr) continue;
    // The rows of each entry: up to the one of the list's last entry field.
    const FieldList& list = *step.field->counted;
    const std::size_t first = at;
    for (std::size_t taken = 0; at < rows.size() && taken < list.entryFields.size(); ++at) {
      if (rows[at].field != nullptr) ++taken;
    }
    const std::size_t inUse = EntriesInUse(*step.field->number.of(config, 0), list.capacity);
    for (std::size_t entry = 1; entry <= inUse; ++entry) {
      for (std::size_t i = first; i < at; ++i) take(rows[i], &list, entry);
    }
  }
}

void Edit(Dialogue& dialogue, const Editor& editor) {
  WalkEditor(
      editor, dialogue.config,
      [&dialogue](const Row& row, const ConfigKey& key) { ChangeStep(dialogue, row, key.entry); },
      [&dialogue](int count) { BlankLines(dialogue.console, count); });
}

namespace {

// A row's line as ShowLine composes it, except that a value line shows its value in the free
// number format (built on NumberText, like the file) instead of "##.##", and a text shows as
// `textForm` gives it. A row of a list entry whose line does not number the entry starts with
// the entry's name and number ("DC #2  ").
std::string SettingLine(const SystemConfig& config, const Row& row, const ConfigKey& key,
                        const std::function<std::string(std::string_view)>& textForm) {
  const ConfigField& field = *key.field;
  std::string line;
  if (key.list != nullptr && row.composition != Composition::entryLine) {
    line = std::string(key.list->entryName) + " #" + std::to_string(key.entry) + "  ";
  }
  line += field.screen.label;
  if (row.composition != Composition::textLine) {
    line += NumberItem(HoldsNumber(field) ? *field.number.of(config, key.entry)
                                          : static_cast<Real>(key.entry));
  }
  line += field.screen.suffix;
  if (!HoldsNumber(field)) line += textForm(*field.text.of(config, key.entry));
  return line;
}

}  // namespace

std::vector<std::string> SettingLines(
    const SystemConfig& config, const std::function<std::string(std::string_view)>& textForm) {
  std::vector<std::string> lines;
  for (int category = 1; category <= categoryCount; ++category) {
    for (const Editor& editor : CategoryEditors(category)) {
      WalkEditor(
          editor, config,
          [&](const Row& row, const ConfigKey& key) {
            lines.push_back(SettingLine(config, row, key, textForm));
          },
          [](int) {});
    }
  }
  return lines;
}

}  // namespace vantorel
