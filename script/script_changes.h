#pragma once
// The changes that a command asks for, read from --set's operands, key lines or an edited form,
// each checked on its own, and then made in a record together.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/system_config.h"
#include "script/refusals.h"
#include "script/script.h"
#include "script/script_text.h"

namespace vantorel {

// One change a command asks for, read and checked on its own.
struct Change {
  std::string where;  // "FILE:LINE: " for a --load line, empty for --set
  ConfigKey key;
  Real number = 0;
  std::string text;
  // A number that is no count of its list (2.5, 11): refused unless the file holds it already,
  // as an old file may, so that key lines load back onto the file they came from.
  std::string countRefusal;
};

// A KEY=VALUE request read into a change; a refusal is added to `refusals` instead. The stamp
// is refused, or passed over (`stampPassed`).
void ReadChange(std::string_view request, const std::string& where, bool stampPassed,
                const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals);

// The changes of the KEY=VALUE lines of `text` (blank lines and "#" comments passed over, the
// stamp's line too), each refusal named "SHOWNNAME:LINE: ", the lines counted from
// `linesBefore` + 1.
void ReadChangeLines(std::string_view text, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals,
                     std::size_t linesBefore = 0);

// The record `base` with `changes` made, once the counts and entries they leave are checked;
// nothing, with the refusals added, where they are not.
std::optional<SystemConfig> ChangedRecord(const SystemConfig& base,
                                          const std::vector<Change>& changes, Refusals& refusals);

}  // namespace vantorel
