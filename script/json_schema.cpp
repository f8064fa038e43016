#include "script/json_schema.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_keys.h"
#include "config/field_reader.h"
#include "console/code_page.h"
#include "script/json_load.h"
#include "script/script_text.h"

namespace vantorel {

namespace {

// Halfway between the largest single-precision number and 2^128, exactly: a number from there
// on rounds beyond the range. Refused at it, as the rounding there goes to the even 2^128.
constexpr std::string_view beyondRange = "340282356779733661637539395458142568448";
// 2^-150, exactly: halfway between 0 and the least subnormal, 2^-149. A number other than 0 up
// to it in magnitude would be held as 0, and is refused; one beyond it is held as 2^-149 or more.
constexpr std::string_view heldAsZero =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
    "181060791015625E-46";

// The JSON number syntax (RFC 8259), of a count in a string, as a JSON text.
constexpr std::string_view numberPattern = "^-?(0|[1-9][0-9]*)(\\\\.[0-9]+)?([eE][+-]?[0-9]+)?$";

void AppendCodePoint(std::string& out, char32_t code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789abcdef"[(code >> shift) & 0xF];
}

// The pattern of a text that --load takes, as a JSON text: every character one that stands for a
// byte of the code page, as --print=json writes the bytes (ASCII as itself, the others as their
// glyphs; the control characters and DEL as themselves too), but for the double quote, NUL and
// control-Z, which no text can hold; each character written as a JSON escape, so that the schema
// is ASCII.
std::string TextPattern() {
  std::vector<char32_t> codes;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '"' || byte == 0x1A) continue;
    codes.push_back(byte < 32 || byte >= 127 ? CodePage437(static_cast<unsigned char>(byte))
                                             : static_cast<char32_t>(byte));
    if (byte < 32 || byte == 127) codes.push_back(static_cast<char32_t>(byte));
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  std::string pattern = "^[";
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t last = i;
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) ++last;
    AppendCodePoint(pattern, codes[i]);
    if (last > i) {
      if (last > i + 1) pattern += '-';
      AppendCodePoint(pattern, codes[last]);
    }
    i = last + 1;
  }
  return pattern + "]*$";
}

void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

// The schema of one field's value, on one line.
void AppendField(std::string& out, const ConfigField& field, std::string_view description) {
  out += '{';
  switch (field.kind) {
    case FieldKind::number:
      // A single-precision number: within its range, and not so small that it would be held as 0.
      Append(out, {"\"type\": \"number\", \"exclusiveMinimum\": -", beyondRange,
                   ", \"exclusiveMaximum\": ", beyondRange, ", \"not\": {\"minimum\": -",
                   heldAsZero, ", \"maximum\": ", heldAsZero, ", \"not\": {\"const\": 0}}"});
      break;
    case FieldKind::count:
      // A whole number that a script may set, or the count of an old file as --print=json
      // writes it, in a string.
      Append(out, {"\"anyOf\": [{\"type\": \"integer\", \"minimum\": 0, \"maximum\": ",
                   std::to_string(field.counted->capacity),
                   "}, {\"type\": \"string\", \"pattern\": \"", numberPattern, "\"}]"});
      break;
    case FieldKind::text:
      // The characters a save keeps of a text.
      Append(out, {"\"type\": \"string\", \"maxLength\": ", std::to_string(maxFieldLength - 1),
                   ", \"pattern\": \"", TextPattern(), "\""});
      break;
    case FieldKind::stamp:
      // Any string: a load passes over it, and every save writes its own.
      out += "\"type\": \"string\"";
      break;
  }
  Append(out, {", \"description\": ", JsonText(description), "}"});
}

// The schema of a list's array: at most its capacity of entries, each an object of its fields.
void AppendList(std::string& out, const FieldList& list) {
  const std::string entry(list.entryName);
  const std::string described =
      "The " + entry + " entries in use, one object each; their number is " +
      std::string(CountField(list).name) + ", and a field left out of an entry keeps its value";
  Append(out, {"{\n      \"type\": \"array\",\n      \"maxItems\": ", std::to_string(list.capacity),
               ",\n      \"description\": ", JsonText(described),
               ",\n      \"items\": {\n        \"type\": \"object\",\n",
               "        \"additionalProperties\": false,\n        \"description\": ",
               JsonText("One " + entry), ",\n        \"properties\": {"});
  std::string_view separator = "\n";
  for (const ConfigField& field : list.entryFields) {
    Append(out, {separator, "          ", JsonText(field.name), ": "});
    AppendField(out, field, entry + ": " + ScreenPhrase(field));
    separator = ",\n";
  }
  out += "\n        }\n      }\n    }";
}

}  // namespace

std::string ConfigSchema() {
  std::string schema;
  Append(
      schema,
      {"{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"title\": ",
       JsonText(jsonFormat), ",\n  \"description\": ",
       JsonText("The settings of QKT.CNF as vantorel-config --print=json prints them and --load "
                "reads them; a member left out is left as it is. A count is a whole number from 0 "
                "to its list's capacity, or, as --print=json writes the count of an old file that "
                "is none (-1, 2.5), that count in a string. What --load refuses besides, which "
                "this schema cannot say: a number of more than 18 significant digits; a count "
                "that disagrees with the length of its list's array (the entries in use are its "
                "whole part, none below 1), or a count in a string, unless it is the count that "
                "the file holds (which --load takes as a number too, as an earlier --print=json "
                "wrote it); a member given twice; a document larger than 1 MB (1048576 bytes), in "
                "another encoding than UTF-8, or holding a NUL byte; a member that the document "
                "leaves out whose value in the file a save would change (--check tells which). "
                "The limits of the numbers are exact: a validator that reads numbers as doubles "
                "may differ from --load within one double's rounding of them"),
       ",\n  \"type\": \"object\",\n  \"additionalProperties\": false,\n  \"properties\": {\n",
       "    \"format\": {\"const\": ", JsonText(jsonFormat),
       ", \"description\": \"The name and version of this format\"}"});
  for (const ConfigField& field : RecordFields()) {
    Append(schema, {",\n    ", JsonText(field.name), ": "});
    AppendField(schema, field,
                field.kind == FieldKind::stamp ? "The stamp of the last save, which every save "
                                                 "writes anew: --load passes it over"
                                               : ScreenPhrase(field));
    if (field.counted == nullptr) continue;
    Append(schema, {",\n    ", JsonText(field.counted->name), ": "});
    AppendList(schema, *field.counted);
  }
  return schema + "\n  }\n}\n";
}

}  // namespace vantorel
