#include "script/json_write.h"

#include <cstddef>
#include <string>

#include "config/config_fields.h"
#include "config/config_keys.h"
#include "config/number_text.h"
#include "script/json_load.h"
#include "script/script_text.h"

namespace vantorel {

// One walk of the keys in use: each record field a member of the object, each list an array of
// its entries after its count, each entry an object of its fields on one line.
std::string ConfigJson(const SystemConfig& config) {
  const auto value = [&config](const ConfigKey& key) {
    if (!HoldsNumber(*key.field)) return JsonText(TextOf(config, key));
    const Real number = NumberOf(config, key);
    // A count that no script may set (-1, 2.5), which an old file may hold, in a string: --load
    // takes it back while the file holds it, and the array gives the entries.
    if (key.field->kind == FieldKind::count &&
        !ScriptCount(NumberValue{number, {}}, *key.field->counted).value) {
      return JsonText(ShortestNumberText(number));
    }
    return ShortestNumberText(number);
  };
  std::string json = "{\n  \"format\": \"" + std::string(jsonFormat) + "\"";
  const FieldList* open = nullptr;  // the list whose array is open
  std::size_t entry = 0;            // the entry of it whose object is open
  const auto closeList = [&] {
    if (open == nullptr) return;
    json += entry == 0 ? "]" : "}\n  ]";
    open = nullptr;
    entry = 0;
  };
  WalkKeysInUse(config, [&](const ConfigKey& key) {
    if (key.list == nullptr) {
      closeList();
      json += ",\n  \"" + std::string(key.field->name) + "\": " + value(key);
      if (key.field->counted == nullptr) return;
      open = key.field->counted;
      json += ",\n  \"" + std::string(open->name) + "\": [";
      return;
    }
    if (key.entry != entry) {
      json += entry == 0 ? "\n    {\"" : "},\n    {\"";
      entry = key.entry;
    } else {
      json += ", \"";
    }
    json += std::string(key.field->name) + "\": " + value(key);
  });
  closeList();
  return json + "\n}\n";
}

}  // namespace vantorel
