#include "script/json_schema.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/config_fields.h"
#include "config/config_keys.h"
#include "config/field_reader.h"
#include "script/json_load.h"
#include "script/script_text.h"

namespace vantorel {

namespace {

void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

// The schema of one field's value, on one line.
void AppendField(std::string& out, const ConfigField& field, std::string_view description) {
  out += '{';
  switch (field.kind) {
    case FieldKind::number:
      out += "\"type\": \"number\"";
      break;
    case FieldKind::count:
      Append(out, {"\"type\": \"number\", \"minimum\": 0, \"maximum\": ",
                   std::to_string(field.counted->capacity)});
      break;
    case FieldKind::text:
      // The characters a save keeps of a text.
      Append(out, {"\"type\": \"string\", \"maxLength\": ", std::to_string(maxFieldLength - 1)});
      break;
    case FieldKind::stamp:
      // As a load reads it: every save writes its own.
      Append(out, {"\"type\": \"string\", \"maxLength\": ", std::to_string(maxFieldLength)});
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
  Append(schema,
         {"{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"title\": ",
          JsonText(jsonFormat), ",\n  \"description\": ",
          JsonText("The settings of QKT.CNF as vantorel-config --print=json prints them and "
                   "--load reads them; a member left out is left as it is"),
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
