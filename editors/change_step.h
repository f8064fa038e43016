#pragma once
// The one change step that every editor row goes through: show the row's line, run the change
// prompt, store a changed answer into the row's field, then write the row's blank lines. An
// editor is a table of rows and the walks over its lists.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "editors/dialogue.h"

namespace vantorel {

enum class Composition {
  valueLine,   // FieldLine(label, value)
  numberLine,  // the label, the value in free number format, the suffix
  entryLine,   // the label, the entry's number in free number format, the suffix, the entry's text
  textLine,    // the label, the text
};

// One row of an editor over the fields of a Record. A value or number line changes `number`;
// an entry or text line changes `text`.
template <typename Record>
struct Row {
  std::string_view label;  // carries its own blanks
  Composition composition;
  Real Record::*number = nullptr;
  std::string Record::*text = nullptr;
  std::string_view suffix = {};
  int blankLines = 0;
  int location = 0;          // reported when the store overflows
  std::size_t capacity = 0;  // for a list's count: the capacity of the list
};

// Shows a row's line from the field's current contents. `number` is the value of a value or
// number line, or the entry's number of an entry line.
void ShowLine(Console& console, Composition composition, std::string_view label,
              std::string_view suffix, Real number, std::string_view text);

// Runs the change prompt and leaves answer and changed in the dialogue; gives changed.
bool PromptForChange(Dialogue& dialogue);

// A changed answer as a number field takes it: NumberReading rounded to a Real, where a
// magnitude beyond the largest Real throws Failure{overflow, location}. A count whose whole part
// exceeds its list's capacity is stored as the capacity, so no entry beyond the list is walked.
Real NumberAnswer(std::string_view answer, int location, std::size_t capacity);

void BlankLines(Console& console, int count);

// Shows the row's line, prompts, stores a changed answer and writes the row's blank lines. A text
// field takes the answer mended as the file can hold it, so that what the screen shows is what
// is saved and read back.
template <typename Record>
void ChangeStep(Dialogue& dialogue, const Row<Record>& row, Record& record,
                std::size_t entryNumber = 0) {
  if (row.number != nullptr) {
    Real& field = record.*row.number;
    ShowLine(dialogue.console, row.composition, row.label, row.suffix, field, {});
    if (PromptForChange(dialogue)) {
      field = NumberAnswer(dialogue.answer, row.location, row.capacity);
    }
  } else {
    std::string& field = record.*row.text;
    ShowLine(dialogue.console, row.composition, row.label, row.suffix,
             static_cast<Real>(entryNumber), field);
    if (PromptForChange(dialogue)) field = MendedText(dialogue.answer);
  }
  BlankLines(dialogue.console, row.blankLines);
}

// Every row of `rows` in turn, over one record (`entryNumber` for an entry's rows).
template <typename Record, std::size_t size>
void ChangeSteps(Dialogue& dialogue, const Row<Record> (&rows)[size], Record& record,
                 std::size_t entryNumber = 0) {
  for (const Row<Record>& row : rows) ChangeStep(dialogue, row, record, entryNumber);
}

// ---- Listing ----

// The settings as lines, without the dialogue: each row's line as ShowLine composes it, except
// that a value line shows its value in the free number format (built on NumberText, like the
// file) instead of "##.##", and a text shows as `textForm` gives it. A row of a list entry whose
// line does not number the entry starts with the entry's name and number ("DC #2  ").
struct SettingListing {
  std::function<std::string(std::string_view)> textForm;
  std::vector<std::string> lines;
};

void ListLine(SettingListing& listing, std::string_view entryName, std::size_t entryNumber,
              Composition composition, std::string_view label, std::string_view suffix, Real number,
              const std::string* text);

template <typename Record, std::size_t size>
void ListRows(SettingListing& listing, const Row<Record> (&rows)[size], const Record& record,
              std::size_t entryNumber = 0, std::string_view entryName = {}) {
  for (const Row<Record>& row : rows) {
    const bool numbered = row.number != nullptr;
    ListLine(listing, entryName, entryNumber, row.composition, row.label, row.suffix,
             numbered ? record.*row.number : static_cast<Real>(entryNumber),
             numbered ? nullptr : &(record.*row.text));
  }
}

// Each category's rows, in the order its editor shows them.
void ListGlobalDefaults(const SystemConfig& config, SettingListing& listing);
void ListEqualizersSplitterAndCouplers(const SystemConfig& config, SettingListing& listing);
void ListTaps(const SystemConfig& config, SettingListing& listing);
void ListBridgersAndAmpModules(const SystemConfig& config, SettingListing& listing);
void ListStationsLevelsAndFwdEqs(const SystemConfig& config, SettingListing& listing);

}  // namespace vantorel
