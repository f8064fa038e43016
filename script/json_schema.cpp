#include "script/json_schema.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "config/config_fields.h"
#include "config/config_keys.h"
#include "config/field_reader.h"
#include "script/json_load.h"
#include "script/script_text.h"

namespace vantorel {

namespace {

// The words of a field on the screens, without the blanks that lay them out: its label, and what
// follows its value where anything does ("There are currently Directional couplers").
std::string ScreenDescription(const ConfigField& field) {
  std::string words(Trimmed(field.screen.label));
  const std::string_view suffix = Trimmed(field.screen.suffix);
  if (!suffix.empty()) words += (words.empty() ? "" : " ") + std::string(suffix);
  return words;
}

std::string Quoted(std::string_view text) {
  return JsonText(text);
}

// The schema of one field's value, on one line.
std::string FieldSchema(const ConfigField& field, std::string_view description) {
  std::string schema = "{";
  switch (field.kind) {
    case FieldKind::number:
      schema += "\"type\": \"number\"";
      break;
    case FieldKind::count:
      schema += "\"type\": \"number\", \"minimum\": 0, \"maximum\": " +
                std::to_string(field.counted->capacity);
      break;
    case FieldKind::text:
      // The characters a save keeps of a text.
      schema += "\"type\": \"string\", \"maxLength\": " + std::to_string(maxFieldLength - 1);
      break;
    case FieldKind::stamp:
      // As a load reads it: every save writes its own.
      schema += "\"type\": \"string\", \"maxLength\": " + std::to_string(maxFieldLength);
      break;
  }
  return schema + ", \"description\": " + Quoted(description) + "}";
}

// The schema of a list's array: at most its capacity of entries, each an object of its fields.
std::string ListSchema(const FieldList& list) {
  const std::string entry(list.entryName);
  const std::string count(CountField(list).name);
  std::string schema =
      "{\n      \"type\": \"array\",\n      \"maxItems\": " + std::to_string(list.capacity) +
      ",\n      \"description\": " +
      Quoted("The " + entry + " entries in use, one object each; their number is " + count +
             ", and a field left out of an entry keeps its value") +
      ",\n      \"items\": {\n        \"type\": \"object\",\n" +
      "        \"additionalProperties\": false,\n" +
      "        \"description\": " + Quoted("One " + entry) + ",\n        \"properties\": {";
  const char* separator = "\n";
  for (const ConfigField& field : list.entryFields) {
    schema += separator;
    schema += "          " + Quoted(field.name) + ": " +
              FieldSchema(field, entry + ": " + ScreenDescription(field));
    separator = ",\n";
  }
  return schema + "\n        }\n      }\n    }";
}

}  // namespace

std::string ConfigSchema() {
  std::string schema =
      "{\n"
      "  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
      "  \"title\": " +
      Quoted(jsonFormat) +
      ",\n"
      "  \"description\": " +
      Quoted(
          "The settings of QKT.CNF as vantorel-config --print=json prints them and --load "
          "reads them; a member left out is left as it is") +
      ",\n"
      "  \"type\": \"object\",\n"
      "  \"additionalProperties\": false,\n"
      "  \"properties\": {\n"
      "    \"format\": {\"const\": " +
      Quoted(jsonFormat) + ", \"description\": " + Quoted("The name and version of this format") +
      "}";
  for (const ConfigField& field : RecordFields()) {
    const std::string description =
        field.kind == FieldKind::stamp
            ? "The stamp of the last save, which every save writes anew: --load passes it over"
            : ScreenDescription(field);
    schema += ",\n    " + Quoted(field.name) + ": " + FieldSchema(field, description);
    if (field.counted != nullptr) {
      schema += ",\n    " + Quoted(field.counted->name) + ": " + ListSchema(*field.counted);
    }
  }
  return schema + "\n  }\n}\n";
}

}  // namespace vantorel
