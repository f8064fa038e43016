#pragma once
// The key space through which scripts read and change settings: each key is a field of the
// record by its own name, dotted for a list entry and numbered from 1 as the screens number it
// ("topEndFrequency", "tapCount", "taps.3.hiLoss2Port", "stampLine"). The one table of keys
// stands here; everything that names settings walks it.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/system_config.h"

namespace vantorel {

enum class KeyKind {
  number,  // a Real
  count,   // the Real count of a list: a whole number from 0 to its capacity when set
  text,    // a text of the file's code page
  stamp,   // the closing stamp: read, never set, written by every save
};

struct KeyList;

// One field of the record, or one field of every entry of a list.
struct KeyField {
  std::string_view name;  // the record's field, or the entry's field ("hiLoss")
  KeyKind kind;
  const KeyList* counted;  // a count: the list it counts; nullptr otherwise
  Real* (*number)(SystemConfig& config, std::size_t entry);       // number and count kinds
  std::string* (*text)(SystemConfig& config, std::size_t entry);  // text and stamp kinds
};

// One of the six lists: its name, its capacity and the fields of each entry in file order.
struct KeyList {
  std::string_view name;  // "taps"
  std::size_t capacity;
  std::span<const KeyField> entryFields;
};

// The record's own fields (the counts among them) in file order.
std::span<const KeyField> RecordFields();

// One key: a record field, or a field of entry `entry` (from 1) of `list`.
struct ConfigKey {
  const KeyField* field = nullptr;
  const KeyList* list = nullptr;  // nullptr for a record field
  std::size_t entry = 0;
  bool operator==(const ConfigKey&) const = default;
};

std::string KeyName(const ConfigKey& key);

// The record field that counts `list`'s entries in use, its value, and whether `key`'s entry is
// in use in `config` (a record field always is).
const KeyField& CountField(const KeyList& list);
Real CountOf(const SystemConfig& config, const KeyList& list);
bool InUse(const SystemConfig& config, const ConfigKey& key);

// Every key in file order, each count before its list: all entries up to the list's capacity
// (the whole key space), or only those `config` has in use (what a save writes).
void ForEachKey(const std::function<void(const ConfigKey&)>& visit);
void ForEachKeyInUse(const SystemConfig& config,
                     const std::function<void(const ConfigKey&)>& visit);

// The key named `name`, or why there is none: an unknown name, with the nearest known key where
// one is near (at most a third of the name's length, rounded down, of single-character edits
// away), or an entry number beyond its list's capacity.
struct KeyLookup {
  std::optional<ConfigKey> key;
  std::string reason;
};
KeyLookup FindKey(std::string_view name);

// The value of a number or count key, and the text of a text or stamp key.
Real NumberOf(const SystemConfig& config, const ConfigKey& key);
const std::string& TextOf(const SystemConfig& config, const ConfigKey& key);
Real& NumberAt(SystemConfig& config, const ConfigKey& key);
std::string& TextAt(SystemConfig& config, const ConfigKey& key);

// Whether `a` and `b` hold the same stored value at `key` (numbers compared as numbers).
bool SameValue(const SystemConfig& a, const SystemConfig& b, const ConfigKey& key);

// The shortest decimal text that reads back to the same Real: "0.5", "9.99", "1E+38".
std::string ShortestNumberText(Real value);

// A script's number: one number in the syntax the file reads (blanks around it allowed),
// rounded to a Real as the dialogue stores it; or why it is refused.
struct NumberValue {
  std::optional<Real> value;
  std::string reason;
};
NumberValue ReadScriptNumber(std::string_view text);
// A count for `list`: a whole number from 0 to the list's capacity. ScriptCount takes the
// count from a number that ReadScriptNumber has already read.
NumberValue ReadScriptCount(std::string_view text, const KeyList& list);
NumberValue ScriptCount(const NumberValue& number, const KeyList& list);

}  // namespace vantorel
