// The screens of the category editors over a small configuration, in menu mode and in review-all
// mode, compared row for row with every blank line; and the chaining of the categories.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "editors/editors.h"
#include "tests/editors/editor_session.h"
#include "tests/editors/small_config.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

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

  EXPECT_EQ(Transcript(session.terminal.beforeOutput, session.console.screen(), 1), *c.rows);
  ASSERT_FALSE(session.terminal.shown.empty());
  EXPECT_EQ(session.terminal.shown.front().Rows().front(), c.rows->front());
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(session.dialogue.config, SmallConfig());
  EXPECT_FALSE(std::filesystem::exists(session.File(configFileName)));
}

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
  EXPECT_EQ(ReadFileBytes(session.File(configFileName)), ConfigFileText(saved));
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
