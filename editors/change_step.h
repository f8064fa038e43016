#pragma once
// The one change step that every editor row goes through: show the row's line, run the change
// prompt, store a changed answer into the row's field, then write the row's blank lines. An
// editor is a table of rows and one walk over them and its lists, written once and taken both by
// the dialogue (ChangeWalk) and by the listing of the settings (SettingListing).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "console/change_prompt.h"
#include "editors/dialogue.h"

namespace vantorel {

enum class Composition {
  valueLine,   // FieldLine(label, value)
  numberLine,  // the label, the value in free number format, the suffix
  entryLine,   // the label, the entry's number in free number format, the suffix, the entry's text
  textLine,    // the label, the text
};

// The one field of a Record that a row shows and changes: a number or a text.
template <typename Record>
using RowField = std::variant<Real Record::*, std::string Record::*>;

// One row of an editor over the fields of a Record. A value or number line holds a number field,
// an entry or text line a text field. Its words are the field's own, as the table of fields
// gives them.
template <typename Record>
struct Row {
  Composition composition;
  RowField<Record> field;
  int blankLines = 0;
  int location = 0;         // reported when the store overflows
  bool listedOnly = false;  // a field no screen shows or changes; only the listing has it
};

// What every table must hold: each composition over the field kind it shows, a field in every
// row, and a location on every number the dialogue stores.
template <typename Record, std::size_t size>
constexpr bool RowsAreSound(const Row<Record> (&rows)[size]) {
  for (const Row<Record>& row : rows) {
    const bool textComposition =
        row.composition == Composition::textLine || row.composition == Composition::entryLine;
    if (const auto* number = std::get_if<Real Record::*>(&row.field)) {
      if (textComposition || *number == nullptr) return false;
      if (!row.listedOnly && row.location == 0) return false;
    } else {
      if (!textComposition || std::get<std::string Record::*>(row.field) == nullptr) return false;
    }
  }
  return true;
}

// Shows a row's line from the field's current contents. `number` is the value of a value or
// number line, or the entry's number of an entry line.
void ShowLine(Console& console, Composition composition, std::string_view label,
              std::string_view suffix, Real number, std::string_view text);

// A changed answer as a number field takes it: NumberReading rounded to a Real, where a
// magnitude beyond the largest Real throws Failure{overflow, location}. A count whose whole part
// exceeds its list's capacity is stored as the capacity, so no entry beyond the list is walked.
Real NumberAnswer(std::string_view answer, int location, std::size_t capacity);

// The capacity of the list that `field` of `record` counts, as the table of fields tells it; 0
// for a number that counts none (every number of a list's entry).
template <typename Record>
std::size_t CapacityCountedBy(const Record& record, const Real& field) {
  if constexpr (std::is_same_v<Record, SystemConfig>) {
    const FieldList* list = ListCountedBy(record, field);
    return list != nullptr ? list->capacity : 0;
  } else {
    return 0;
  }
}

void BlankLines(Console& console, int count);

// The words the screens show with the field at `address` in entry `entryNumber` of a list of
// `config` (the record's own field where Record is the record itself).
template <typename Record>
const ScreenWords& WordsOf(const SystemConfig& config, std::size_t entryNumber,
                           const void* address) {
  static constexpr ScreenWords none{};
  const ConfigField* field =
      FieldAt(config, std::is_same_v<Record, SystemConfig> ? 0 : entryNumber, address);
  return field != nullptr ? field->screen : none;
}

// Shows the row's line, prompts, stores a changed answer and writes the row's blank lines. A text
// field takes the answer mended as the file can hold it, so that what the screen shows is what
// is saved and read back. A row only listed is passed by.
template <typename Record>
void ChangeStep(Dialogue& dialogue, const Row<Record>& row, Record& record,
                std::size_t entryNumber = 0) {
  if (row.listedOnly) return;
  if (const auto* number = std::get_if<Real Record::*>(&row.field)) {
    Real& field = record.**number;
    const ScreenWords& words = WordsOf<Record>(dialogue.config, entryNumber, &field);
    ShowLine(dialogue.console, row.composition, words.label, words.suffix, field, {});
    const std::string answer = ChangePrompt(dialogue.console);
    if (!answer.empty()) {
      field = NumberAnswer(answer, row.location, CapacityCountedBy(record, field));
    }
  } else {
    std::string& field = record.*std::get<std::string Record::*>(row.field);
    const ScreenWords& words = WordsOf<Record>(dialogue.config, entryNumber, &field);
    ShowLine(dialogue.console, row.composition, words.label, words.suffix,
             static_cast<Real>(entryNumber), field);
    const std::string answer = ChangePrompt(dialogue.console);
    if (!answer.empty()) field = MendedText(answer);
  }
  BlankLines(dialogue.console, row.blankLines);
}

// ---- The two walks ----
// An editor's walk calls Rows for a table over the record, Entries for a table over each entry
// in use of a list (with the entry's number and the list's entry name), and BlankLines for the
// blank lines between them. Each walk holds the record it walks.

// The dialogue: every row through the change step, blank lines on the screen.
struct ChangeWalk {
  Dialogue& dialogue;

  SystemConfig& Config() { return dialogue.config; }
  template <typename Record, std::size_t size>
  void Rows(const Row<Record> (&rows)[size], Record& record, std::size_t entryNumber = 0,
            std::string_view /*entryName*/ = {}) {
    for (const Row<Record>& row : rows) ChangeStep(dialogue, row, record, entryNumber);
  }
  void BlankLines(int count) { vantorel::BlankLines(dialogue.console, count); }
};

// The settings as lines, without the dialogue: each row's line as ShowLine composes it, except
// that a value line shows its value in the free number format (built on NumberText, like the
// file) instead of "##.##", and a text shows as `textForm` gives it. A row of a list entry whose
// line does not number the entry starts with the entry's name and number ("DC #2  "). Blank
// lines are left out.
struct SettingListing {
  const SystemConfig& config;
  std::function<std::string(std::string_view)> textForm;
  std::vector<std::string> lines;

  const SystemConfig& Config() const { return config; }
  template <typename Record, std::size_t size>
  void Rows(const Row<Record> (&rows)[size], const Record& record, std::size_t entryNumber = 0,
            std::string_view entryName = {}) {
    for (const Row<Record>& row : rows) {
      const auto* number = std::get_if<Real Record::*>(&row.field);
      const std::string* text =
          number != nullptr ? nullptr : &(record.*std::get<std::string Record::*>(row.field));
      const void* address = number != nullptr ? static_cast<const void*>(&(record.**number)) : text;
      const ScreenWords& words = WordsOf<Record>(config, entryNumber, address);
      AddLine(entryName, entryNumber, row.composition, words.label, words.suffix,
              number != nullptr ? record.**number : static_cast<Real>(entryNumber), text);
    }
  }
  void BlankLines(int /*count*/) {}

 private:
  void AddLine(std::string_view entryName, std::size_t entryNumber, Composition composition,
               std::string_view label, std::string_view suffix, Real number,
               const std::string* text);
};

// The walk an editor is given: the dialogue's or the listing's, taken as either.
class RowWalk {
 public:
  explicit RowWalk(ChangeWalk& walk) : walk_(&walk) {}
  explicit RowWalk(SettingListing& walk) : walk_(&walk) {}

  // The rows of the record itself.
  template <std::size_t size>
  void Rows(const Row<SystemConfig> (&rows)[size]) {
    std::visit([&](auto* walk) { walk->Rows(rows, walk->Config()); }, walk_);
  }

  // The entries in use of the record's `list` (1 up to its `count`, never beyond the list), each
  // through `rows`, each opened by `openingBlankLines` blank lines.
  template <typename Entry, std::size_t capacity, std::size_t size>
  void Entries(Real SystemConfig::*count, EntryList<Entry, capacity> SystemConfig::*list,
               const Row<Entry> (&rows)[size], int openingBlankLines = 0) {
    std::visit(
        [&](auto* walk) {
          auto& config = walk->Config();
          const FieldList* counted = ListCountedBy(config, config.*count);
          const std::string_view entryName = counted != nullptr ? counted->entryName : "";
          const std::size_t inUse = EntriesInUse(config.*count, capacity);
          for (std::size_t i = 1; i <= inUse; ++i) {
            walk->BlankLines(openingBlankLines);
            walk->Rows(rows, (config.*list)[i], i, entryName);
          }
        },
        walk_);
  }

  void BlankLines(int count) {
    std::visit([&](auto* walk) { walk->BlankLines(count); }, walk_);
  }

 private:
  std::variant<ChangeWalk*, SettingListing*> walk_;
};

// An editor: its rows over the record, in the order the screen shows them, one walk for both.
using Editor = void (*)(RowWalk& walk);

}  // namespace vantorel
