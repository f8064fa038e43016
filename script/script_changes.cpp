/*
 * Turns KEY=VALUE requests into checked changes and applies them together to a copy of a record.
 * ReadChangeLines cuts a text into lines and hands those that hold a request to ReadChange, which
 * appends either one change or one refusal, so a bad request does not hide later ones.
 * ChangedRecord then takes the collected changes, makes them all, and judges what depends on the
 * old record or on the other changes. The caller's `refusals` runs through all three, and one
 * entry in it is enough to withhold the record.
 */
#include "script/script_changes.h"

#include <string>
#include <string_view>
#include <utility>

#include "config/config_keys.h"
#include "config/number_text.h"

namespace vantorel {

void ReadChange(std::string_view request, const std::string& where, bool stampPassed,
                const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals) {
  // Only the first '=' divides the request, so "a=b=c" gives the name "a" and the value "b=c".
  const std::size_t equals = request.find('=');
  if (equals == std::string_view::npos) {
    refusals.Add(ExitStatus::badRequest,
                 where + ShownText(request, encoding) + ": a change must be KEY=VALUE");
    return;
  }
  const std::string_view name = Trimmed(request.substr(0, equals));
  const std::string_view value = request.substr(equals + 1);
  // Shown only in a refusal: a change that is taken converts no text of the locale.
  const auto shownKey = [&] { return where + ShownText(name, encoding) + ": "; };
  const KeyLookup lookup = FindKey(name);
  if (!lookup.key) {
    refusals.Add(ExitStatus::badRequest, shownKey() + lookup.reason);
    return;
  }
  const ConfigKey& key = *lookup.key;
  Change change{where, key, 0, {}, {}};
  std::string reason;
  switch (key.field->kind) {
    case FieldKind::stamp:
      if (!stampPassed) reason = "every save writes the stamp; it cannot be set";
      if (stampPassed) return;
      break;
    case FieldKind::text: {
      TextValue text = ReadScriptText(value, encoding);
      if (text.bytes) change.text = std::move(*text.bytes);
      reason = text.reason;
      break;
    }
    case FieldKind::number:
    case FieldKind::count: {
      const NumberValue number = ReadScriptNumber(value);
      if (number.value) change.number = *number.value;
      reason = number.reason;
      if (number.value && key.field->kind == FieldKind::count) {
        // Not refused yet: whether the number may stay depends on what the record already holds,
        // which only ChangedRecord can see. The message is built here, while the value's own text
        // is at hand.
        const NumberValue count = ScriptCount(number, *key.field->counted);
        if (!count.value)
          change.countRefusal =
              shownKey() + count.reason + " ('" + ShownText(value, encoding) + "')";
      }
      break;
    }
  }
  if (!reason.empty()) {
    const bool stamp = key.field->kind == FieldKind::stamp;
    refusals.Add(ExitStatus::badRequest,
                 shownKey() + reason + (stamp ? "" : " ('" + ShownText(value, encoding) + "')"));
    return;
  }
  changes.push_back(std::move(change));
}

void ReadChangeLines(std::string_view text, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals,
                     std::size_t linesBefore) {
  std::size_t lineNumber = linesBefore;
  // A byte-order mark that an editor put before the first line is no part of it.
  const std::size_t textStart = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t start = textStart; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end still counts; `start` then passes the end of the text and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that a refusal names the line as an
    // editor numbers it: with `linesBefore` 4, the first line is 5.
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    ReadChange(line.substr(first), shownName + ":" + std::to_string(lineNumber) + ": ", true,
               encoding, changes, refusals);
  }
}

std::optional<SystemConfig> ChangedRecord(const SystemConfig& base,
                                          const std::vector<Change>& changes, Refusals& refusals) {
  SystemConfig next = base;
  // Made in the order given, so the last of several changes to one key wins.
  for (const Change& change : changes) {
    if (HoldsNumber(*change.key.field)) {
      NumberAt(next, change.key) = change.number;
    } else {
      TextAt(next, change.key) = change.text;
    }
  }
  // Compared with `base`, as `next` already holds the new number: 11 passes where the record held
  // 11, and is refused where it held 5.
  for (const Change& change : changes) {
    if (!change.countRefusal.empty() && NumberOf(base, change.key) != change.number) {
      refusals.Add(ExitStatus::badRequest, change.countRefusal);
    }
  }
  // Refusals added before this call, as by ReadChange, end it here too.
  if (refusals.Any()) return std::nullopt;
  // Entries are checked against the counts the whole command leaves.
  for (const Change& change : changes) {
    // Asked of `next`, so a command may raise a count and fill the new entry in either order.
    if (InUse(next, change.key)) continue;
    const ConfigField& count = CountField(*change.key.list);
    refusals.Add(ExitStatus::noSuchEntry,
                 change.where + KeyName(change.key) +
                     ": no such entry: " + std::string(count.name) + " is " +
                     ShortestNumberText(CountOf(next, *change.key.list)) + "; raise " +
                     std::string(count.name) + " in the same command");
  }
  if (refusals.Any()) return std::nullopt;
  return next;
}

}  // namespace vantorel
