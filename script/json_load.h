#pragma once
// --load of the JSON document that --print=json prints: the same changes that key lines give,
// read from the document's members. Each member is a record field by its key; a list's array
// sets the list's count to its length and its entries in order, each entry an object of its
// fields; a member that is absent is left as it is. The document is read as it streams in, so
// that a member given twice and a nesting deeper than the format's are refused where they stand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_changes.h"
#include "script/script_text.h"

namespace vantorel {

// The name and version of the JSON form of the settings, which its "format" member holds.
inline constexpr const char* jsonFormat = "vantorel-config/1";

// The name of the encoding of `text` where it is UTF-16 or UTF-32, which neither JSON (UTF-8 by
// RFC 8259) nor key lines are read in, with how it tells: "UTF-16LE (by its byte-order mark)";
// nothing otherwise. Without a byte-order mark, by the pattern of NUL bytes in the first four
// bytes, as RFC 4627 finds the encoding of JSON.
std::optional<std::string> WideUnicodeText(std::string_view text);

// Whether a file of changes is a JSON document rather than key lines: its first byte other than
// blanks and line ends (after a UTF-8 byte-order mark) is "{", which begins no key.
bool IsJsonDocument(std::string_view text);

// The changes of the JSON document `document`, each refusal added to `refusals` as
// "SHOWNNAME: PATH: reason", PATH the member as jq names it ("dcs[2].hiLoss": entries counted
// from 0). Numbers are read from their own text as --set reads a value, texts through the code
// page as --print=json writes them; the stamp is passed over. A count member must agree with
// its array's length, unless it holds the count that QKT.CNF holds, as --print=json printed it:
// that count gives way to the array (the refusal of any other count waits for the file).
void ReadJsonChanges(std::string_view document, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes,
                     Refusals& refusals);

}  // namespace vantorel
