// The reading of --load's JSON over any bytes, onto the example configuration. A document is
// refused, with a message, and changes nothing; or it is taken, without a message, and then:
// - a second reading of the same bytes (its messages in another encoding) gives the same record;
// - the record's texts and counts are what a save keeps, and the file written from it loads
//   back as the same record;
// - its --print=json, read onto the example in turn, gives the same record again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/config_keys.h"
#include "script/json_load.h"
#include "script/script.h"
#include "script/script_changes.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_json_load: %s\n", what);
  std::abort();
}

struct Reading {
  std::optional<SystemConfig> record;  // nothing where the document is refused
  std::string err;
};

Reading Read(std::string_view document, const SystemConfig& base, const TextEncoding& encoding) {
  Refusals refusals("QKT.CNF");
  std::vector<Change> changes;
  ReadJsonChanges(document, "fuzz", encoding, changes, refusals);
  std::optional<SystemConfig> record;
  if (!refusals.Any()) record = ChangedRecord(base, changes, refusals);
  return {record, refusals.Outcome().err};
}

// The file's form of a record: what a save writes of it, the entries in use only.
std::string FileText(const SystemConfig& config) {
  return ConfigFileText(config);
}

void CheckKept(const SystemConfig& record, const SystemConfig& base) {
  ForEachKeyInUse(record, [&](const ConfigKey& key) {
    switch (key.field->kind) {
      case FieldKind::text: {
        const std::string& text = TextOf(record, key);
        if (text.size() > 254 ||
            text.find_first_of(std::string("\"\x1A\0", 3)) != std::string::npos) {
          Fail("a text that a save would not keep");
        }
        break;
      }
      case FieldKind::count: {
        const Real count = NumberOf(record, key);
        const bool whole = count >= 0 && count <= static_cast<Real>(key.field->counted->capacity) &&
                           count == static_cast<Real>(static_cast<int>(count));
        if (!whole && count != NumberOf(base, key)) Fail("a count that is no count");
        break;
      }
      default:
        break;
    }
  });
}

}  // namespace
}  // namespace vantorel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel;
  static const SystemConfig base = LoadConfigFromBytes(testing::ExampleConfig());
  static const TextEncoding utf8;
  static const TextEncoding latin1("ISO-8859-1");
  const std::string_view document(reinterpret_cast<const char*>(data), size);

  const Reading first = Read(document, base, utf8);
  if (first.record.has_value() == !first.err.empty()) Fail("a refusal without a message");
  const Reading second = Read(document, base, latin1);
  if (second.record != first.record || second.err.empty() != first.err.empty()) {
    Fail("a second reading gives another record");
  }
  if (!first.record) return 0;
  const SystemConfig& record = *first.record;
  CheckKept(record, base);
  const std::string file = FileText(record);
  if (FileText(LoadConfigFromBytes(file)) != file) Fail("the file written does not load back");
  const Reading printed = Read(ConfigJson(record), base, utf8);
  if (!printed.record) Fail("--print=json of the record is refused");
  if (FileText(*printed.record) != file) Fail("--print=json reads back to another record");
  return 0;
}
