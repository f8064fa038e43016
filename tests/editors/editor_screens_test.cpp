// The screens of the category editors over a small configuration, in menu mode and in review-all
// mode, compared row for row with every blank line; and the chaining of the categories.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "editors/editors.h"
#include "tests/editors/editor_session.h"
#include "tests/editors/small_config.h"

namespace vantorel::testing {
namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::string prompt = PromptRow();

// The small configuration's screens when every answer is empty.
const Lines globalDefaultsRows = {
    Padded("Current System File =", 45) + "MAINLINE",        prompt, "",
    Padded("Top end frequency is currently", 44) + "55.00",  prompt, "",
    Padded("500 fused disc ch.2 attenuation", 44) + " 1.50", prompt, "",
    Padded("500 P III      ch.2 attenuation", 44) + " 1.75", prompt, "",
    Padded("750 fused disc ch.2 attenuation", 44) + " 1.25", prompt, "",
    Padded("750 P III      ch.2 attenuation", 44) + " 2.25", prompt, "",
};

const Lines passiveRows = {
    Padded("In-line Equalizer Hi-end attenuation", 44) + " 0.50",
    prompt,
    "",
    Padded("In-line Equalizer Lo-end attenuation", 44) + " 0.25",
    prompt,
    "",
    Padded("Two port splitter loss", 44) + " 3.50",
    prompt,
    "",
    "There are currently 2  Directional couplers",
    prompt,
    "",
    Padded("DC value", 44) + " 8.00",
    prompt,
    "",
    Padded("Hi-end insertion loss of this DC", 44) + " 1.50",
    prompt,
    Padded("Lo-end insertion loss of this DC", 44) + " 0.50",
    prompt,
    "",
    Padded("DC value", 44) + "12.00",
    prompt,
    "",
    Padded("Hi-end insertion loss of this DC", 44) + " 2.00",
    prompt,
    Padded("Lo-end insertion loss of this DC", 44) + " 1.00",
    prompt,
    "",
};

const Lines tapRows = {
    "There are currently 1  Taps available",
    prompt,
    "",
    "",
    Padded("Tap value", 43) + " 17",
    prompt,
    "",
    "Hi-end insertion loss of the 4 port version 1.25",
    prompt,
    "",
    "Lo-end insertion loss of the 4 port version 1.00",
    prompt,
    "",
    "Hi-end insertion loss of the 2 port version 2.75",
    prompt,
    "",
    "Lo-end insertion loss of the 2 port version 2.50",
    prompt,
    "",
    Padded("Default Hi-end Tap port minimum is", 43) + " 12",
    prompt,
    "",
    Padded("Default Lo-end Tap port minimum is", 43) + " 10",
    prompt,
    "",
};

const Lines bridgerAndModuleRows = {
    Padded("Total Bridger Splitters", 43) + " 1",
    prompt,
    "",
    Padded("Bridger splitter ID.", 43) + "BS-2",
    prompt,
    Padded("Hi-end attenuation", 43) + " 3.50",
    prompt,
    "",
    Padded("Lo-end attenuation", 43) + " 7.00",
    prompt,
    "",
    Padded("Total amplifier modules", 43) + " 2",
    prompt,
    "",
    "Amplifier module # 1  IS CURRENTLY     AMP1",
    prompt,
    "Amplifier module # 2  IS CURRENTLY     AMP2",
    prompt,
};

const Lines stationLevelAndEqRows = {
    Padded("Total Stations available", 43) + " 2",
    prompt,
    "",
    "Station # 1  was" + Blanks(22) + "NORTH",
    prompt,
    "Station # 2  was" + Blanks(22) + "SOUTH",
    prompt,
    "",
    Padded("Default hi-end Feeder levels are", 43) + " 48",
    prompt,
    "",
    Padded("Default lo-end Feeder levels are", 43) + " 40",
    prompt,
    "",
    Padded("Default Hi-end Trunk levels are", 43) + " 46",
    prompt,
    "",
    Padded("Default Lo-end Trunk levels are", 43) + " 38",
    prompt,
    "",
    "",
    "There are 1  Forward EQs for amps.",
    prompt,
    "",
    "Forward Equalizer # 1      is" + Blanks(9) + "FEQ-6",
    prompt,
    "",
    Padded("Hi-end attenuation is", 43) + " 6.00",
    prompt,
    "",
    Padded("Lo-end attenuation is", 43) + " 1.50",
    prompt,
    "",
    "",
};

const std::string savedRow = "  Configuration file saved to Disk. Old file named to *.bak";

std::string Enters(int count) {
  return std::string(count, '\r');
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct MenuCase {
  const char* name;
  void (*edit)(Dialogue&);
  Real categoryChoice;
  const Lines* rows;
  int prompts;
};

void PrintTo(const MenuCase& c, std::ostream* out) {
  *out << c.name;
}

class MenuModeScreens : public ::testing::TestWithParam<MenuCase> {};

// In menu mode the category starts at row 1 of the screen the menu has cleared, ends after its
// last blank line, and saves nothing.
TEST_P(MenuModeScreens, CategoryWritesItsRowsFromRowOneAndReturns) {
  const MenuCase& c = GetParam();
  EditorSession session(Enters(c.prompts));
  session.dialogue.config = SmallConfig();
  session.dialogue.categoryChoice = c.categoryChoice;
  session.console.PrintText(" Select either 1, 2, 3 or 4 from above list ");
  session.console.ClearScreen();

  c.edit(session.dialogue);

  EXPECT_EQ(Transcript(session.terminal.seen, session.console.screen(), 1), *c.rows);
  ASSERT_FALSE(session.terminal.shown.empty());
  EXPECT_EQ(session.terminal.shown.front().Rows().front(), c.rows->front());
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(session.dialogue.config, SmallConfig());
  EXPECT_FALSE(std::filesystem::exists(session.File(configFileName)));
}

const Lines passiveCategory = passiveRows + tapRows;
const Lines activeCategory = bridgerAndModuleRows + stationLevelAndEqRows;

INSTANTIATE_TEST_SUITE_P(
    Categories, MenuModeScreens,
    ::testing::Values(
        MenuCase{"GlobalDefaults", EditGlobalDefaults, 1, &globalDefaultsRows, 6},
        MenuCase{"Passives", EditEqualizersSplitterAndCouplers, 2, &passiveCategory, 18},
        MenuCase{"Actives", EditBridgersAndAmpModules, 3, &activeCategory, 18},
        MenuCase{"FractionalChoice", EditGlobalDefaults, 0.6f, &globalDefaultsRows, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// In review-all mode every editor goes on where the previous output ended, one scrolling screen
// from the first global default to the save's confirmation.
TEST(ReviewAllScreens, CategoriesFollowOneAnotherIntoTheSave) {
  EditorSession session(Enters(42));
  session.dialogue.config = SmallConfig();
  session.console.PrintText("    Please select either 1 or 2 ? 1");
  session.console.EndLine();

  EditGlobalDefaults(session.dialogue);

  const Lines expected = Lines{"    Please select either 1 or 2 ? 1"} + globalDefaultsRows +
                         passiveRows + tapRows + bridgerAndModuleRows + stationLevelAndEqRows +
                         Lines{savedRow};
  EXPECT_EQ(session.Lines(), expected);
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(session.console.screen().Rows(), Screen().Rows());  // cleared at the end

  SystemConfig saved = SmallConfig();
  saved.stampLine = "Conf. on 03-07-1991 for MAINLINE";
  EXPECT_EQ(FileBytes(session.File(configFileName)), ConfigFileText(saved));
}

// The last step of categories 1 to 3 returns when the category menu chose it and otherwise goes
// on into the next category, category 3 into the save.
struct ChainCase {
  const char* name;
  void (*edit)(Dialogue&);
  Real categoryChoice;
  Lines rows;  // what the run writes, up to the save's confirmation
  bool saves;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
  *out << c.name;
}

class CategoryChaining : public ::testing::TestWithParam<ChainCase> {};

TEST_P(CategoryChaining, ReturnsOrGoesOn) {
  const ChainCase& c = GetParam();
  EditorSession session(Enters(100));
  session.dialogue.config = SmallConfig();
  session.dialogue.categoryChoice = c.categoryChoice;

  c.edit(session.dialogue);

  EXPECT_EQ(session.Lines(), c.saves ? c.rows + Lines{savedRow} : c.rows);
  EXPECT_EQ(std::filesystem::exists(session.File(configFileName)), c.saves);
}

INSTANTIATE_TEST_SUITE_P(
    Contract, CategoryChaining,
    ::testing::Values(
        ChainCase{"GlobalDefaultsMenu", EditGlobalDefaults, 1, globalDefaultsRows, false},
        ChainCase{"GlobalDefaultsNegative", EditGlobalDefaults, -1,
                  globalDefaultsRows + passiveCategory + activeCategory, true},
        ChainCase{"CouplersGoIntoTaps", EditEqualizersSplitterAndCouplers, 2, passiveCategory,
                  false},
        ChainCase{"TapsMenu", EditTaps, 2, tapRows, false},
        ChainCase{"TapsReviewAll", EditTaps, 0, tapRows + activeCategory, true},
        ChainCase{"BridgersGoIntoStations", EditBridgersAndAmpModules, 3, activeCategory, false},
        ChainCase{"StationsMenu", EditStationsLevelsAndFwdEqs, 3, stationLevelAndEqRows, false},
        ChainCase{"StationsReviewAll", EditStationsLevelsAndFwdEqs, 0, stationLevelAndEqRows,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorel::testing
