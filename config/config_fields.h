#pragma once
// Every field of "QKT.CNF", in one table: for each field in file order its key name, its kind,
// the list it counts or belongs to, its place in the record (for a const record and for one
// that changes), its line of the file (the location a failure carries while the line is read
// and while it is written, and the words of reports on it), the words the screens show with it
// and the location a failure to store a typed value carries. The loader, the writer, the report
// on a file, the key space of the commands for scripts and the editors all walk it; the screens
// name their fields (`fields`).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "config/system_config.h"

namespace vantorel {

// The locations of the steps around the lines.
inline constexpr int fileOpenLocation = 310;     // opening "QKT.CNF" for reading
inline constexpr int stampReadLocation = 690;    // reading the stamp, and closing the file after it
inline constexpr int stampWriteLocation = 2590;  // writing the stamp's line, the last one

enum class FieldKind {
  number,  // a Real
  count,   // the Real count of a list, on a line of its own: a whole number from 0 to its
           // capacity when set; the list's entries follow it in the file
  text,    // a text of the file's code page
  stamp,   // the closing stamp, on the last line: read, never set, written by every save exactly
           // as it stands, for nothing after it is ever read
};

// The words a screen shows with a field: the label before its value, which carries its own
// blanks, and what follows the value on the line. A field that no screen shows has the words of
// the listing of the settings only; the stamp has none.
struct ScreenWords {
  std::string_view label;
  std::string_view suffix = {};
};

// One line of the file, or one line of each entry of a list. The fields of a line stand
// together in the table.
struct FileLine {
  int readLocation = 0;    // of every field on the line, while it is read
  int writeLocation = 0;   // of the line, while it is written
  std::string_view words;  // what its fields hold, for reports on the file
};

// Where a field stands in a record: in the record itself, or in entry `entry` (from 1) of its
// list. One for each constness of the record.
template <typename Value>
struct FieldAccess {
  Value* (*at)(SystemConfig& config, std::size_t entry) = nullptr;
  const Value* (*of)(const SystemConfig& config, std::size_t entry) = nullptr;
};

struct FieldList;

// One field of the record, or one field of every entry of a list.
struct ConfigField {
  std::string_view name;  // the record's field, or the entry's field ("hiLoss")
  FieldKind kind;
  const FileLine* line;
  const FieldList* counted = nullptr;  // a count: the list it counts
  FieldAccess<Real> number = {};       // number and count kinds
  FieldAccess<std::string> text = {};  // text and stamp kinds
  ScreenWords screen = {};
  int storeLocation = 0;  // of storing what the dialogue's operator typed; 0 where no screen does
};

// Whether the field holds a number (a number or a count), not a text.
inline bool HoldsNumber(const ConfigField& field) {
  return field.kind == FieldKind::number || field.kind == FieldKind::count;
}

// One of the six lists: its name, its capacity and the fields of each entry in file order.
struct FieldList {
  std::string_view name;  // "taps"
  std::size_t capacity;
  std::span<const ConfigField> entryFields;
  std::string_view entryName;  // what the screens call one entry: "DC", as in "DC #2"
};

// The record's own fields (the counts among them) in file order; each count's list follows it.
std::span<const ConfigField> RecordFields();

// One key: a record field, or a field of entry `entry` (from 1) of `list`.
struct ConfigKey {
  const ConfigField* field = nullptr;
  const FieldList* list = nullptr;  // nullptr for a record field
  std::size_t entry = 0;
  bool operator==(const ConfigKey&) const = default;
};

// Whether two keys of a walk stand on one line of the file: the same line of the same entry.
inline bool OnOneLine(const ConfigKey& a, const ConfigKey& b) {
  return a.field->line == b.field->line && a.entry == b.entry;
}

// Walks every key in file order, each count before its list's entries: `visit(key)` for each,
// and each list's entries from 1 to `entries(list)`, asked once its count has been visited (so
// that a walk that reads the file reads the count first).
template <typename Entries, typename Visit>
void WalkKeys(Entries entries, Visit&& visit) {
  for (const ConfigField& field : RecordFields()) {
    visit(ConfigKey{&field, nullptr, 0});
    if (field.counted == nullptr) continue;
    const FieldList& list = *field.counted;
    const std::size_t count = entries(list);
    for (std::size_t entry = 1; entry <= count; ++entry) {
      for (const ConfigField& entryField : list.entryFields) {
        visit(ConfigKey{&entryField, &list, entry});
      }
    }
  }
}

// The record field that counts `list`'s entries in use, and its value in `config`.
const ConfigField& CountField(const FieldList& list);
Real CountOf(const SystemConfig& config, const FieldList& list);

// Walks the keys that `config` has in use: its record fields and the entries its counts hold,
// each count taken once it has been visited.
template <typename Visit>
void WalkKeysInUse(const SystemConfig& config, Visit&& visit) {
  WalkKeys(
      [&config](const FieldList& list) {
        return EntriesInUse(CountOf(config, list), list.capacity);
      },
      visit);
}

// The screen's words of `field` as one phrase, without the blanks that place them on the screen:
// "Top end frequency is currently", "There are currently ... Directional couplers" (the value's
// place shown as "..."), "Station # ... was"; empty for the stamp.
std::string ScreenPhrase(const ConfigField& field);

// The first field of the line whose fields are read at `readLocation`, or nullptr.
const ConfigField* FirstFieldReadAt(int readLocation);

// The fields by name, for the tables that name them (the screens): the record's own, and each
// list's entry fields under the list's name. The stamp, which no table names, has none.
namespace fields {
extern const ConfigField& systemFile;
extern const ConfigField& topEndFrequency;
extern const ConfigField &atten500FusedCh2, &atten500P3Ch2, &atten750FusedCh2, &atten750P3Ch2;
extern const ConfigField &inlineEqHiAtten, &inlineEqLoAtten;
extern const ConfigField& twoPortSplitterLoss;
extern const ConfigField& dcCount;
extern const ConfigField& tapCount;
extern const ConfigField& ampModuleCount;
extern const ConfigField& stationCount;
extern const ConfigField &feederLevelHi, &feederLevelLo, &trunkLevelHi, &trunkLevelLo;
extern const ConfigField &tapPortMinHi, &tapPortMinLo;
extern const ConfigField& fwdEqCount;
extern const ConfigField& bridgerCount;
namespace dcs {
extern const ConfigField &value, &hiLoss, &loLoss;
}
namespace taps {
extern const ConfigField &value, &hiLoss4Port, &loLoss4Port, &hiLoss2Port, &loLoss2Port;
}
namespace ampModules {
extern const ConfigField &name, &number;
}
namespace stations {
extern const ConfigField& name;
}
namespace fwdEqs {
extern const ConfigField &name, &hiAtten, &loAtten;
}
namespace bridgers {
extern const ConfigField &id, &hiAtten, &loAtten;
}
}  // namespace fields

}  // namespace vantorel
