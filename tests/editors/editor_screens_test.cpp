// The screens of the category editors over a small configuration, in menu mode and in review-all
// mode, compared row for row with every blank line; and each editor returning after its rows.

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
  int category;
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
  session.console.PrintText(" Select either 1, 2, 3 or 4 from above list ");
  session.console.ClearScreen();

  RunCategory(session.dialogue, c.category);

  EXPECT_EQ(Transcript(session.terminal.beforeOutput, session.console.screen(), 1), *c.rows);
  ASSERT_FALSE(session.terminal.shown.empty());
  EXPECT_EQ(session.terminal.shown.front().Rows().front(), c.rows->front());
  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(session.dialogue.config, SmallConfig());
  EXPECT_FALSE(std::filesystem::exists(session.File(configFileName)));
}

INSTANTIATE_TEST_SUITE_P(Categories, MenuModeScreens,
                         ::testing::Values(MenuCase{"GlobalDefaults", 1, &globalDefaultsRows, 6},
                                           MenuCase{"Passives", 2, &passiveCategory, 18},
                                           MenuCase{"Actives", 3, &activeCategory, 18}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// In review-all mode every editor goes on where the previous output ended, one scrolling screen
// from the first global default to the save's confirmation.
TEST(ReviewAllScreens, CategoriesFollowOneAnotherIntoTheSave) {
  EditorSession session(Enters(42));
  session.dialogue.config = SmallConfig();
  session.console.PrintText("    Please select either 1 or 2 ? 1");
  session.console.EndLine();

  ReviewAll(session.dialogue);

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

// Each editor writes its own rows and returns: nothing follows it, and nothing is saved.
struct ReturnCase {
  const char* name;
  Editor editor;
  const Lines* rows;
};

void PrintTo(const ReturnCase& c, std::ostream* out) {
  *out << c.name;
}

class EditorReturns : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(EditorReturns, AfterItsOwnRows) {
  const ReturnCase& c = GetParam();
  EditorSession session(Enters(100));
  session.dialogue.config = SmallConfig();

  Edit(session.dialogue, c.editor);

  EXPECT_EQ(session.Lines(), *c.rows);
  EXPECT_FALSE(std::filesystem::exists(session.File(configFileName)));
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditorReturns,
    ::testing::Values(ReturnCase{"GlobalDefaults", CategoryEditors(1)[0], &globalDefaultsRows},
                      ReturnCase{"Couplers", CategoryEditors(2)[0], &passiveRows},
                      ReturnCase{"Taps", CategoryEditors(2)[1], &tapRows},
                      ReturnCase{"Bridgers", CategoryEditors(3)[0], &bridgerAndModuleRows},
                      ReturnCase{"Stations", CategoryEditors(3)[1], &stationLevelAndEqRows}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace vantorel::testing
