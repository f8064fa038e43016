#pragma once
// The one change step that every row of a screen goes through: show the row's line, run the
// change prompt and store a changed answer into the row's field. The blank lines after it are
// the walk's (editors.h).

#include <cstddef>
#include <string_view>

#include "config/config_fields.h"
#include "console/change_prompt.h"
#include "editors/dialogue.h"

namespace vantorel {

enum class Composition {
  valueLine,   // FieldLine(label, value)
  numberLine,  // the label, the value in free number format, the suffix
  entryLine,   // the label, the entry's number in free number format, the suffix, the entry's text
  textLine,    // the label, the text
};

// One row of a screen: the field it shows and changes, how its line is composed and the blank
// lines that follow its prompt. A value or number line shows a number field, an entry or text
// line a text field; the words and the store's location are the field's own. A row without a
// field is blank lines alone.
struct Row {
  const ConfigField* field = nullptr;
  Composition composition = Composition::valueLine;
  int blankLines = 0;
  bool listedOnly = false;  // a field no screen shows or changes; only the listing has it
};

// Shows a row's line from the field's current contents. `number` is the value of a value or
// number line, or the entry's number of an entry line.
void ShowLine(Console& console, Composition composition, std::string_view label,
              std::string_view suffix, Real number, std::string_view text);

// A changed answer as a number field takes it: NumberReading rounded to a Real, where a
// magnitude beyond the largest Real throws Failure{overflow, location}. A count whose whole part
// exceeds its list's capacity is stored as the capacity, so no entry beyond the list is walked.
Real NumberAnswer(std::string_view answer, int location, std::size_t capacity);

// Shows the line of `row` for entry `entry` of its list (0 for a field of the record's own),
// prompts and stores a changed answer: a number as NumberAnswer takes it, with the field's store
// location and, for a count, its list's capacity; a text mended as the file can hold it, so that
// what the screen shows is what is saved and read back. A row only listed is passed by.
void ChangeStep(Dialogue& dialogue, const Row& row, std::size_t entry);

void BlankLines(Console& console, int count);

}  // namespace vantorel
