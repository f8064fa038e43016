// The layout table: the facts the reports on a file take from it.

#include "config/config_layout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "tests/config/config_test_support.h"

namespace vantorel {
namespace {

enum class FieldKind { number, text, count };

constexpr FieldKind KindOf(const Real&) {
  return FieldKind::number;
}
constexpr FieldKind KindOf(const std::string&) {
  return FieldKind::text;
}

// One line of the layout with what its fields are, and whether it occurs for each entry.
struct TableLine {
  LineLayout line;
  std::vector<FieldKind> kinds;
  std::size_t capacity = 0;
  bool eachEntry = false;
};

// Every line of the layout in file order, each list's entry lines once, right after its count.
class Table {
 public:
  template <typename... Fields>
  void Line(const LineLayout& line, const Fields&... fields) {
    lines.push_back({line, {KindOf(fields)...}, 0, inList_});
  }
  template <typename Entries, typename EntryWalk>
  void List(const LineLayout& countLine, const Real&, const Entries& list, EntryWalk entry) {
    lines.push_back({countLine, {FieldKind::count}, Entries::capacity, false});
    inList_ = true;
    entry(*this, list[1]);
    inList_ = false;
  }
  void Stamp(const LineLayout& line, const std::string& text) { Line(line, text); }

  std::vector<TableLine> lines;

 private:
  bool inList_ = false;
};

std::vector<TableLine> LayoutLines() {
  const SystemConfig config;
  Table table;
  WalkLayout(config, table);
  return table.lines;
}

// Each location names one line: reading and writing both go forward through the file, and no
// two lines share a location, so that a location always tells which line failed.
TEST(ConfigLayoutTest, LocationsAreDistinctAndIncreaseInFileOrder) {
  const auto lines = LayoutLines();
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].line.words);
    EXPECT_GT(lines[i].line.readLocation, lines[i - 1].line.readLocation);
    EXPECT_GT(lines[i].line.writeLocation, lines[i - 1].line.writeLocation);
  }
  EXPECT_GT(lines.front().line.readLocation, fileOpenLocation);
  EXPECT_LT(lines.back().line.readLocation, lines.front().line.writeLocation);
  EXPECT_EQ(lines.back().line.readLocation, stampReadLocation);
  EXPECT_EQ(lines.back().line.writeLocation, stampWriteLocation);
  for (const TableLine& line : lines) {
    const LayoutLine* found = LayoutLineAt(line.line.readLocation);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->line.writeLocation, line.line.writeLocation);
    EXPECT_EQ(found->line.words, line.line.words);
    EXPECT_EQ(found->capacity, line.capacity);
    EXPECT_FALSE(line.line.words.empty());
  }
  EXPECT_EQ(LayoutLineAt(fileOpenLocation), nullptr);
}

// A record with one entry in every list is written as one line for each line of the table, with
// the table's fields: a text in quotes, a number or a count without. Each count is followed by
// its entry's lines and has its list's capacity.
TEST(ConfigLayoutTest, TheTableListsTheLinesTheWriterWrites) {
  SystemConfig config = testing::ExampleRecord();
  config.dcCount = config.tapCount = config.ampModuleCount = config.stationCount =
      config.fwdEqCount = config.bridgerCount = 1;
  testing::RecordingOutputFile out;
  WriteConfigFile(config, out);
  const auto lines = LayoutLines();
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
      EXPECT_EQ(fields[f].front() == '"', line.kinds[f] == FieldKind::text) << fields[f];
    }
    if (line.kinds[0] == FieldKind::count) {
      ASSERT_LT(counts, capacities.size());
      EXPECT_EQ(line.capacity, capacities[counts++]);
      EXPECT_EQ(line.kinds.size(), 1u);
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].eachEntry);
    } else {
      EXPECT_EQ(line.capacity, 0u);
    }
    if (line.eachEntry) {  // an entry's line follows its count or another line of the entry
      ASSERT_GT(i, 0u);
      EXPECT_TRUE(lines[i - 1].eachEntry || lines[i - 1].kinds[0] == FieldKind::count);
    }
  }
  EXPECT_EQ(counts, capacities.size());
}

}  // namespace
}  // namespace vantorel
