// The list counts: the walk is bounded by the count just typed, a fraction walks its whole part,
// a count above the capacity is stored as the capacity, and entries above the count keep their
// contents in memory but are not saved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "editors/editors.h"
#include "editors/save_config.h"
#include "tests/editors/editor_session.h"
#include "tests/editors/small_config.h"

namespace vantorel::testing {
namespace {

std::size_t RowsStartingWith(const Lines& lines, std::string_view start) {
  std::size_t count = 0;
  for (const std::string& line : lines) count += line.starts_with(start);
  return count;
}

// The line of entry i of each list when it holds nothing.
std::string NumberShown(std::size_t i) {
  return " " + std::to_string(i) + " ";
}

struct ListCase {
  const char* name;
  int category;
  int promptsBefore;  // from the category's start to the count, over an all-zero record
  Real SystemConfig::*count;
  std::size_t capacity;
  std::string_view entryStart;             // how an entry's first line starts
  std::string (*emptyEntry)(std::size_t);  // the first line of an entry that holds nothing
};

void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.name;
}

const ListCase listCases[] = {
    {"Couplers", 2, 3, &SystemConfig::dcCount, 10, "DC value",
     [](std::size_t) { return Padded("DC value", 44) + " 0.00"; }},
    {"Taps", 2, 4, &SystemConfig::tapCount, 12, "Tap value",
     [](std::size_t) { return Padded("Tap value", 43) + " 0"; }},
    {"Bridgers", 3, 0, &SystemConfig::bridgerCount, 10, "Bridger splitter ID.",
     [](std::size_t) { return std::string("Bridger splitter ID."); }},
    {"AmpModules", 3, 1, &SystemConfig::ampModuleCount, 10, "Amplifier module #",
     [](std::size_t i) { return "Amplifier module #" + NumberShown(i) + " IS CURRENTLY"; }},
    {"Stations", 3, 2, &SystemConfig::stationCount, 10, "Station #",
     [](std::size_t i) { return "Station #" + NumberShown(i) + " was"; }},
    {"FwdEqs", 3, 7, &SystemConfig::fwdEqCount, 10, "Forward Equalizer #",
     [](std::size_t i) { return "Forward Equalizer #" + NumberShown(i) + "     is"; }},
};

struct CountCase {
  std::string typed;
  Real stored;
  std::size_t walked;
};

std::vector<CountCase> CountCases(std::size_t capacity) {
  const Real full = static_cast<Real>(capacity);
  const std::string whole = std::to_string(capacity);
  return {
      {"0", 0, 0},
      {"-2", -2, 0},
      {".5", 0.5f, 0},
      {"abc", 0, 0},
      {"1", 1, 1},
      {"2.5", 2.5f, 2},
      {"3.99", 3.99f, 3},
      {whole, full, capacity},
      {whole + ".5", full + 0.5f, capacity},  // its whole part is the capacity: kept as typed
      {std::to_string(capacity + 1), full, capacity},
      {"99", full, capacity},
      {"1E30", full, capacity},
  };
}

class ListCounts : public ::testing::TestWithParam<ListCase> {};

// Over an all-zero record every entry brought into use shows as empty; the walk covers exactly
// the entries in use, the count keeps what was stored, and the save writes those entries only.
TEST_P(ListCounts, TypedCountBoundsTheWalkAndTheSave) {
  const ListCase& list = GetParam();
  for (const CountCase& c : CountCases(list.capacity)) {
    SCOPED_TRACE("count typed: " + c.typed);
    EditorSession session(Enters(list.promptsBefore) + c.typed + "\r" + Enters(200));

    RunCategory(session.dialogue, list.category);

    EXPECT_EQ(session.dialogue.config.*list.count, c.stored);
    const Lines lines = session.Lines();
    EXPECT_EQ(RowsStartingWith(lines, list.entryStart), c.walked);
    std::size_t entry = 0;
    for (const std::string& line : lines) {
      if (line.starts_with(list.entryStart)) {
        EXPECT_EQ(line, list.emptyEntry(++entry));
      }
    }

    SaveConfig(session.dialogue);
    const SystemConfig loaded = LoadConfig(session.files);
    EXPECT_EQ(loaded.*list.count, c.stored);
    EXPECT_EQ(EntriesInUse(loaded.*list.count, list.capacity), c.walked);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListCounts, ::testing::ValuesIn(listCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Raising the count shows a new coupler as zeros; lowering it clears nothing, and raising it
// again brings the old values back. Only the couplers up to the count are saved.
TEST(CountChanges, LoweredThenRaisedCouplersComeBackAndOnlyThoseInUseAreSaved) {
  const std::string tapsUnchanged = Enters(8);
  EditorSession session(Enters(3) + "3\r" + Enters(6) + "5\r0.75\r0.25\r" + tapsUnchanged +  //
                        Enters(3) + "1\r" + Enters(3) + tapsUnchanged +                      //
                        Enters(3) + "2\r" + Enters(6) + tapsUnchanged);
  session.dialogue.config = SmallConfig();

  Lines raised(passiveRows.begin(), passiveRows.end());
  raised[10] = PromptRow("3");
  raised.insert(raised.end(),
                {Padded("DC value", 44) + " 0.00", PromptRow("5"), "",
                 Padded("Hi-end insertion loss of this DC", 44) + " 0.00", PromptRow("0.75"),
                 Padded("Lo-end insertion loss of this DC", 44) + " 0.00", PromptRow("0.25"), ""});
  Lines lowered(passiveRows.begin(), passiveRows.begin() + 20);
  lowered[9] = "There are currently 3  Directional couplers";
  lowered[10] = PromptRow("1");
  Lines raisedAgain = passiveRows;
  raisedAgain[9] = "There are currently 1  Directional couplers";
  raisedAgain[10] = PromptRow("2");
  ASSERT_EQ(passiveRows.size(), 28u);  // up to the second coupler's last blank line

  for (const Lines* expected : {&raised, &lowered, &raisedAgain}) {
    session.console.ClearScreen();
    RunCategory(session.dialogue, 2);
    EXPECT_EQ(Transcript(session.terminal.beforeOutput, session.console.screen(),
                         session.console.screen().ClearCount()),
              *expected + tapRows);
  }
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);

  const SystemConfig& config = session.dialogue.config;
  EXPECT_EQ(config.dcCount, 2);
  EXPECT_EQ(config.dcs[3], (DirectionalCoupler{5, 0.75f, 0.25f}));  // kept in memory
  SaveConfig(session.dialogue);
  const SystemConfig loaded = LoadConfig(session.files);
  EXPECT_EQ(loaded.dcCount, 2);
  EXPECT_EQ(loaded.dcs[1], SmallConfig().dcs[1]);
  EXPECT_EQ(loaded.dcs[2], SmallConfig().dcs[2]);
  EXPECT_EQ(loaded.dcs[3], DirectionalCoupler{});
}

// The same for a list of texts: station names above a lowered count are kept and shown again.
TEST(CountChanges, LoweredThenRaisedStationNamesComeBack) {
  const std::string afterStations = Enters(8);  // four levels, the equalizer count and rows
  EditorSession session(Enters(7) + "3\r\r\rEAST\r" + afterStations +  //
                        Enters(7) + "0\r" + afterStations +            //
                        Enters(7) + "3\r" + Enters(3) + afterStations);
  session.dialogue.config = SmallConfig();

  for (int visit = 0; visit < 3; ++visit) {
    session.console.ClearScreen();
    RunCategory(session.dialogue, 3);
  }
  const Lines last = Transcript(session.terminal.beforeOutput, session.console.screen(),
                                session.console.screen().ClearCount());
  const Lines stations(last.begin() + 18, last.begin() + 27);
  EXPECT_EQ(stations, (Lines{Padded("Total Stations available", 43) + " 0", PromptRow("3"), "",
                             "Station # 1  was" + Blanks(22) + "NORTH", emptyPrompt,
                             "Station # 2  was" + Blanks(22) + "SOUTH", emptyPrompt,
                             "Station # 3  was" + Blanks(22) + "EAST", emptyPrompt}));
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
}

// A module's number is never shown or changed: renamed modules keep theirs, and a module brought
// into use by a raised count keeps the 0 it holds.
TEST(CountChanges, AmplifierModuleNumbersSurviveRenamingAndRaising) {
  EditorSession session(Enters(4) + "3\rAMP1-B\r\rAMP3\r" + Enters(20));
  session.dialogue.config = SmallConfig();

  RunCategory(session.dialogue, 3);
  SaveConfig(session.dialogue);

  const SystemConfig loaded = LoadConfig(session.files);
  EXPECT_EQ(loaded.ampModuleCount, 3);
  EXPECT_EQ(loaded.ampModules[1], (AmplifierModule{"AMP1-B", 3}));
  EXPECT_EQ(loaded.ampModules[2], (AmplifierModule{"AMP2", 4}));
  EXPECT_EQ(loaded.ampModules[3], (AmplifierModule{"AMP3", 0}));
  EXPECT_EQ(RowsStartingWith(session.Lines(), "Amplifier module #"), 3u);
}

}  // namespace
}  // namespace vantorel::testing
