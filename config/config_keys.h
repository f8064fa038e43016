#pragma once
// The key space through which scripts read and change settings: each key is a field of the
// record by its own name, dotted for a list entry and numbered from 1 as the screens number it
// ("topEndFrequency", "tapCount", "taps.3.hiLoss2Port", "stampLine"). The keys are those of the
// one table of fields (config_fields.h).

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config_fields.h"
#include "config/number_text.h"
#include "config/system_config.h"

namespace vantorel {

std::string KeyName(const ConfigKey& key);

// Whether `key`'s entry is in use in `config` (a record field always is).
bool InUse(const SystemConfig& config, const ConfigKey& key);

// Every key in file order, each count before its list (the walks of config_fields.h): all
// entries up to the list's capacity (the whole key space), or only those `config` has in use
// (what a save writes).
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

// The one of `names` nearest to `name` by the same measure, where one is near; nothing otherwise.
std::optional<std::string_view> NearestName(std::string_view name,
                                            std::span<const std::string_view> names);

// The value of a number or count key, and the text of a text or stamp key.
Real NumberOf(const SystemConfig& config, const ConfigKey& key);
const std::string& TextOf(const SystemConfig& config, const ConfigKey& key);
Real& NumberAt(SystemConfig& config, const ConfigKey& key);
std::string& TextAt(SystemConfig& config, const ConfigKey& key);

// Whether `a` and `b` hold the same stored value at `key` (numbers compared as numbers).
bool SameValue(const SystemConfig& a, const SystemConfig& b, const ConfigKey& key);

// The shortest decimal text that reads back to the same Real: "0.5", "9.99", "1E+38".
std::string ShortestNumberText(Real value);
// The same text, from the value's fewest digits (ShortestDigitsOf).
std::string ShortestNumberText(const NumberDigits& shortest);

// A script's number: one number in the syntax the file reads (blanks around it allowed),
// rounded to a Real as the dialogue stores it; or why it is refused.
// A script's key or value without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text);

struct NumberValue {
  std::optional<Real> value;
  std::string reason;
};
NumberValue ReadScriptNumber(std::string_view text);
// A count for `list`: a whole number from 0 to the list's capacity. ScriptCount takes the
// count from a number that ReadScriptNumber has already read.
NumberValue ReadScriptCount(std::string_view text, const FieldList& list);
NumberValue ScriptCount(const NumberValue& number, const FieldList& list);

}  // namespace vantorel
