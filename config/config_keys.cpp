#include "config/config_keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "config/failure.h"
#include "config/number_text.h"

namespace vantorel {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The edit distance of two names, letters compared without their case; `limit` where it is
// that or more (the reckoning stops once no alignment can come in below it).
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
  // The difference in length is the least distance possible, so hopeless pairs are dropped before
  // any table is built.
  const std::size_t lengths = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (lengths >= limit) return limit;
  // One row of the usual distance table is enough: after pass i, `row[j]` is the distance between
  // the first i letters of `a` and the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which the loop has already overwritten by the time
    // it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      // The three choices are to drop a letter of `a`, to insert one of `b`, or to match or
      // replace. "tapCont" reaches "tapCount" with one insertion, so the distance is 1.
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
      least = std::min(least, row[j]);
    }
    // Later rows cannot fall below the least value of this one, so the result could not come in
    // under the limit.
    if (least >= limit) return limit;
  }
  return std::min(row[b.size()], limit);
}

// The entry number of a key: digits without a leading zero, or nothing.
std::optional<std::size_t> EntryNumberOf(std::string_view digits) {
  // Four digits at most cannot overflow the number. Refusing "01" leaves one spelling for each
  // entry; "0" passes here, and the callers reject it by range.
  if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits.front() == '0')) {
    return std::nullopt;
  }
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops quietly at a character that is no digit, so the end is checked as well: "1a"
  // is refused.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// The entry number that a mistyped name holds in its middle part, where it is one within
// `capacity`; otherwise 1.
std::size_t EntryNumberWithin(std::string_view name, std::size_t capacity) {
  const std::size_t first = name.find('.');
  // Without a first dot, `first + 1` wraps to 0 and the search starts over from the beginning,
  // finding nothing; the next line then returns 1.
  const std::size_t second = name.find('.', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return 1;
  const std::optional<std::size_t> entry =
      EntryNumberOf(name.substr(first + 1, second - first - 1));
  return entry && *entry >= 1 && *entry <= capacity ? *entry : 1;
}

// The known key nearest to `name` (each record field, and each entry field under the entry
// number the name holds), where one is near: at most a third of the name's length (rounded
// down) of edits away; nothing otherwise.
std::optional<std::string> NearestKey(std::string_view name) {
  std::optional<std::string> nearest;
  // A name far longer than every key is told at once by the lengths alone.
  std::size_t best = name.size() / 3 + 1;
  const auto consider = [&](const ConfigKey& key) {
    std::string candidate = KeyName(key);
    const std::size_t distance = Distance(name, candidate, best);
    if (distance < best) {
      nearest = std::move(candidate);
      best = distance;
    }
  };
  for (const ConfigField& field : RecordFields()) {
    consider({&field, nullptr, 0});
    if (field.counted == nullptr) continue;
    const FieldList& list = *field.counted;
    const std::size_t entry = EntryNumberWithin(name, list.capacity);
    for (const ConfigField& entryField : list.entryFields) consider({&entryField, &list, entry});
  }
  return nearest;
}

}  // namespace

std::optional<std::string_view> NearestName(std::string_view name,
                                            std::span<const std::string_view> names) {
  std::optional<std::string_view> nearest;
  std::size_t best = name.size() / 3 + 1;
  for (const std::string_view candidate : names) {
    const std::size_t distance = Distance(name, candidate, best);
    if (distance < best) {
      nearest = candidate;
      best = distance;
    }
  }
  return nearest;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // An all-blank text is settled here, so the search from the end is sure to find a character.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Writes the spelling that FindKey accepts, so a key within its list's capacity can be turned into
// text and back.
std::string KeyName(const ConfigKey& key) {
  if (key.list == nullptr) return std::string(key.field->name);
  return std::string(key.list->name) + "." + std::to_string(key.entry) + "." +
         std::string(key.field->name);
}

// Fields of the record itself are always in use; an entry is in use when its number lies within
// its list's count.
bool InUse(const SystemConfig& config, const ConfigKey& key) {
  return key.list == nullptr ||
         key.entry <= EntriesInUse(CountOf(config, *key.list), key.list->capacity);
}

void ForEachKey(const std::function<void(const ConfigKey&)>& visit) {
  WalkKeys([](const FieldList& list) { return list.capacity; }, visit);
}

void ForEachKeyInUse(const SystemConfig& config,
                     const std::function<void(const ConfigKey&)>& visit) {
  WalkKeysInUse(config, visit);
}

KeyLookup FindKey(std::string_view name) {
  for (const ConfigField& field : RecordFields()) {
    if (field.name == name) return {ConfigKey{&field, nullptr, 0}, {}};
  }
  const std::size_t firstDot = name.find('.');
  const std::size_t secondDot = name.find('.', firstDot + 1);
  if (firstDot != std::string_view::npos && secondDot != std::string_view::npos) {
    const std::string_view listName = name.substr(0, firstDot);
    const std::string_view fieldName = name.substr(secondDot + 1);
    const std::optional<std::size_t> entry =
        EntryNumberOf(name.substr(firstDot + 1, secondDot - firstDot - 1));
    for (const ConfigField& record : RecordFields()) {
      if (record.counted == nullptr || record.counted->name != listName) continue;
      const FieldList& list = *record.counted;
      for (const ConfigField& field : list.entryFields) {
        if (field.name != fieldName || !entry) continue;
        if (*entry >= 1 && *entry <= list.capacity) return {ConfigKey{&field, &list, *entry}, {}};
        return {std::nullopt, "no such key: " + std::string(list.name) + " are numbered 1 to " +
                                  std::to_string(list.capacity)};
      }
    }
  }
  const std::optional<std::string> nearest = NearestKey(name);
  return {std::nullopt, nearest ? "unknown key; the nearest is " + *nearest : "unknown key"};
}

Real NumberOf(const SystemConfig& config, const ConfigKey& key) {
  return *key.field->number.of(config, key.entry);
}

const std::string& TextOf(const SystemConfig& config, const ConfigKey& key) {
  return *key.field->text.of(config, key.entry);
}

Real& NumberAt(SystemConfig& config, const ConfigKey& key) {
  return *key.field->number.at(config, key.entry);
}

std::string& TextAt(SystemConfig& config, const ConfigKey& key) {
  return *key.field->text.at(config, key.entry);
}

bool SameValue(const SystemConfig& a, const SystemConfig& b, const ConfigKey& key) {
  if (HoldsNumber(*key.field)) return NumberOf(a, key) == NumberOf(b, key);
  return TextOf(a, key) == TextOf(b, key);
}

std::string ShortestNumberText(Real value) {
  if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : NumberText(value);
  // The fewest significant digits that read back to the value.
  return ShortestNumberText(ShortestDigitsOf(value).value_or(NumberDigits{}));
}

std::string ShortestNumberText(const NumberDigits& shortest) {
  if (shortest.count == 0) return "0";
  const char* const digits = shortest.digits.data();
  const int exponent = shortest.exponent;
  const int count = shortest.count;

  // Fixed and exponent notation; the shorter is taken, fixed where they are as long. A Real's
  // power of ten has two digits at most (E-45 to E+38).
  int fixedLength = count + 1 - exponent;  // "0.", the zeros after the point, the digits
  if (exponent >= count - 1) {
    fixedLength = exponent + 1;  // the digits, then zeros
  } else if (exponent >= 0) {
    fixedLength = count + 1;  // the digits with a point among them
  }
  const int exponentialLength = (count > 1 ? count + 1 : 1) + 4;
  char text[64];
  char* out = text;
  if (shortest.negative) *out++ = '-';
  if (exponentialLength < fixedLength) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + count, out);
    }
    const int magnitude = std::abs(exponent);
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  } else if (exponent >= count - 1) {
    out = std::copy(digits, digits + count, out);
    out = std::fill_n(out, exponent - count + 1, '0');
  } else if (exponent >= 0) {
    out = std::copy(digits, digits + exponent + 1, out);
    *out++ = '.';
    out = std::copy(digits + exponent + 1, digits + count, out);
  } else {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    out = std::copy(digits, digits + count, out);
  }
  return std::string(text, out);
}

NumberValue ReadScriptNumber(std::string_view text) {
  const std::string_view number = Trimmed(text);
  if (number.empty()) return {std::nullopt, "an empty value is no number"};
  // "1E" is no number either: its "E" is not part of the number "1", and the file reads it as 0.
  const NumberScan scan = ScanNumber(number);
  if (scan.length != number.size()) return {std::nullopt, "not a number"};
  const double value = scan.value;
  if (scan.outOfRange && scan.nonZero) {
    return {std::nullopt,
            "beyond the numbers the file reads (more than 18 digits, an exponent "
            "beyond 306, or more than 16 bits)"};
  }
  Real stored = 0;
  try {
    stored = StoreReal(value, 0);
  } catch (const Failure&) {
    return {std::nullopt, "beyond the range of a single-precision number"};
  }
  // A number too small for single precision would be kept as 0 without a word, as one too large
  // would fail: both are refused.
  if (stored == 0 && value != 0) {
    return {std::nullopt, "too small for a single-precision number, which would hold it as 0"};
  }
  return {stored, {}};
}

NumberValue ReadScriptCount(std::string_view text, const FieldList& list) {
  return ScriptCount(ReadScriptNumber(text), list);
}

NumberValue ScriptCount(const NumberValue& number, const FieldList& list) {
  NumberValue count = number;
  if (count.value && (*count.value < 0 || *count.value > static_cast<Real>(list.capacity) ||
                      *count.value != static_cast<Real>(static_cast<int>(*count.value)))) {
    count = {std::nullopt, {}};
  }
  if (!count.value) {
    count.reason = "a count must be a whole number from 0 to " + std::to_string(list.capacity);
  }
  return count;
}

}  // namespace vantorel
