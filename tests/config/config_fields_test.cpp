// The table of fields: its lines and their locations, what the writer and the loader make of it,
// and the places in the record that its fields name.

#include "config/config_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/field_reader.h"
#include "tests/config/config_test_support.h"

namespace vantorel {
namespace {

// One line of the table with its fields' kinds, and whether it occurs for each entry.
struct TableLine {
  const FileLine* line = nullptr;
  std::vector<FieldKind> kinds;
  const FieldList* counted = nullptr;
  bool eachEntry = false;
};

// Every line of the table in file order, each list's entry lines once, right after its count.
std::vector<TableLine> TableLines() {
  std::vector<TableLine> lines;
  std::optional<ConfigKey> previous;
  WalkKeys([](const FieldList&) { return std::size_t{1}; },
           [&](const ConfigKey& key) {
             if (!previous || !OnOneLine(*previous, key)) {
               lines.push_back({key.field->line, {}, nullptr, key.list != nullptr});
             }
             lines.back().kinds.push_back(key.field->kind);
             if (key.field->counted != nullptr) lines.back().counted = key.field->counted;
             previous = key;
           });
  return lines;
}

// Each location names one line: reading and writing both go forward through the file, and no
// two lines share a location, so that a location always tells which line failed.
TEST(ConfigFieldsTest, LocationsAreDistinctAndIncreaseInFileOrder) {
  const auto lines = TableLines();
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].line->words);
    EXPECT_GT(lines[i].line->readLocation, lines[i - 1].line->readLocation);
    EXPECT_GT(lines[i].line->writeLocation, lines[i - 1].line->writeLocation);
  }
  EXPECT_GT(lines.front().line->readLocation, fileOpenLocation);
  EXPECT_LT(lines.back().line->readLocation, lines.front().line->writeLocation);
  EXPECT_EQ(lines.back().line->readLocation, stampReadLocation);
  EXPECT_EQ(lines.back().line->writeLocation, stampWriteLocation);
  for (const TableLine& line : lines) {
    const ConfigField* found = FirstFieldReadAt(line.line->readLocation);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->line, line.line);
    EXPECT_EQ(found->counted, line.counted);
    EXPECT_FALSE(line.line->words.empty());
  }
  EXPECT_EQ(FirstFieldReadAt(fileOpenLocation), nullptr);
}

// A record with one entry in every list is written as one line for each line of the table, with
// the table's fields: a text in quotes, a number or a count without, the stamp as it stands.
// Each count stands alone on its line, is followed by its entry's lines and has its list's
// capacity.
TEST(ConfigFieldsTest, TheTableListsTheLinesTheWriterWrites) {
  SystemConfig config = testing::ExampleRecord();
  config.dcCount = config.tapCount = config.ampModuleCount = config.stationCount =
      config.fwdEqCount = config.bridgerCount = 1;
  testing::RecordingOutputFile out;
  WriteConfigFile(config, out);
  const auto lines = TableLines();
  ASSERT_EQ(out.writes.size(), lines.size());

  const std::vector<std::size_t> capacities = {
      config.dcs.capacity,      config.taps.capacity,   config.ampModules.capacity,
      config.stations.capacity, config.fwdEqs.capacity, config.bridgers.capacity};
  std::size_t counts = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TableLine& line = lines[i];
    const std::string& written = out.writes[i];
    SCOPED_TRACE(written);
    // Split the written line at its commas; no text here holds one.
    std::vector<std::string> fields(1);
    for (char c : written.substr(0, written.size() - 2)) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    ASSERT_EQ(fields.size(), line.kinds.size());
    for (std::size_t f = 0; f < line.kinds.size(); ++f) {
      const bool text = line.kinds[f] == FieldKind::text || line.kinds[f] == FieldKind::stamp;
      EXPECT_EQ(fields[f].front() == '"', text) << fields[f];
    }
    if (line.kinds[0] == FieldKind::count) {
      ASSERT_LT(counts, capacities.size());
      ASSERT_NE(line.counted, nullptr);
      EXPECT_EQ(line.counted->capacity, capacities[counts++]);
      EXPECT_EQ(line.kinds.size(), 1u);
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].eachEntry);
    } else {
      EXPECT_EQ(line.counted, nullptr);
    }
    if (line.eachEntry) {  // an entry's line follows its count or another line of the entry
      ASSERT_GT(i, 0u);
      EXPECT_TRUE(lines[i - 1].eachEntry || lines[i - 1].kinds[0] == FieldKind::count);
    }
    EXPECT_EQ(line.kinds.back() == FieldKind::stamp, i + 1 == lines.size());
  }
  EXPECT_EQ(counts, capacities.size());
}

// The fields of the table name every field of the record once, in the record's order (which is
// the file's), each list walked to its capacity; the access for a const record names the same
// place as the one for a record that changes. Every field but the stamp has the words a screen
// shows with it.
TEST(ConfigFieldsTest, TheFieldsNameEveryPlaceOfTheRecordOnceInFileOrder) {
  SystemConfig config;
  const SystemConfig& constant = config;
  std::vector<const char*> places;
  WalkKeys(
      [](const FieldList& list) { return list.capacity; },
      [&](const ConfigKey& key) {
        const ConfigField& field = *key.field;
        if (HoldsNumber(field)) {
          ASSERT_EQ(field.text.at, nullptr);
          EXPECT_EQ(field.number.at(config, key.entry), field.number.of(constant, key.entry));
          places.push_back(reinterpret_cast<const char*>(field.number.of(constant, key.entry)));
        } else {
          ASSERT_EQ(field.number.at, nullptr);
          EXPECT_EQ(field.text.at(config, key.entry), field.text.of(constant, key.entry));
          places.push_back(reinterpret_cast<const char*>(field.text.of(constant, key.entry)));
        }
        EXPECT_EQ(field.counted != nullptr, field.kind == FieldKind::count);
        EXPECT_TRUE(key.list == nullptr || key.entry >= 1);
        EXPECT_EQ(field.screen.label.empty(), field.kind == FieldKind::stamp) << field.name;
      });
  ASSERT_EQ(places.size(), 202u);
  const auto* first = reinterpret_cast<const char*>(&config);
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_GE(places[i], first);
    EXPECT_LT(places[i], first + sizeof config);
    if (i > 0) {
      EXPECT_GT(places[i], places[i - 1]) << i;
    }
  }
  for (const ConfigField& field : RecordFields()) {
    if (field.counted == nullptr) continue;
    EXPECT_EQ(&CountField(*field.counted), &field);
  }
}

// Keeps the key of every field the loader tells of, and checks what it tells with it.
class KeyRecorder final : public FieldObserver {
 public:
  void Collected(const FieldRead& field) override {
    keys.push_back(field.key);
    EXPECT_EQ(field.location, field.key.field->line->readLocation);
    EXPECT_EQ(field.isText, !HoldsNumber(*field.key.field));
  }
  void Stopped(const ReadStop&) override {}
  std::vector<ConfigKey> keys;
};

// The loader reads each field of the table in use once, in file order, and names its key.
TEST(ConfigFieldsTest, TheLoaderReadsEveryFieldInUseOnceWithItsKey) {
  SystemConfig config = testing::ExampleRecord();
  config.tapCount = 2.5f;
  config.stationCount = 3;
  std::vector<ConfigKey> expected;
  WalkKeysInUse(config, [&](const ConfigKey& key) { expected.push_back(key); });
  KeyRecorder recorder;
  EXPECT_EQ(LoadConfigFromBytes(ConfigFileText(config), recorder), config);
  EXPECT_EQ(recorder.keys, expected);
}

}  // namespace
}  // namespace vantorel
