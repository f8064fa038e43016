// Whole runs from the title screen to the save, through every category, compared byte for byte
// with the files they must write.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "control/startup.h"
#include "tests/editors/editor_session.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

const std::filesystem::path sourceDirectory = std::filesystem::path(__FILE__).parent_path();

std::string Answers(std::initializer_list<std::string_view> answers) {
  std::string typed;
  for (std::string_view answer : answers) typed += std::string(answer) + "\r";
  return typed;
}

// No file: "y" creates it, review-all mode walks every category over the empty record, counts
// bring entries into use as they are typed, and the save writes the new file without a backup.
TEST(WholeRun, ReviewAllFromTheMissingFile) {
  Session session(
      "y" +
      Answers({"1",                                                          // the mode menu
               "NEWSYS", "450",        "1.5",       "1.75", "1.25", "2.25",  // category 1
               ".5",     ".25",        "3.5",       "1",    "8",    "1.5",
               ".5",  // equalizer, splitter, DC
               "1",      "17",         "1.25",      "1",    "2.75", "2.5",  "12", "10",  // taps
               "1",      "BS 1",       "3.5",       "7",       // bridger splitters
               "2",      "AMP1",       "AMP \"2\"",            // amplifier modules
               "2.5",    "NORTH",      "SOUTH",                // stations
               "48",     "40",         "46",        "38",      // levels
               "1",      "\"FEQ, 6\"", "6",         "1.5"}));  // forward equalizers

  EXPECT_EQ(session.Run(), ExitStatus::saved);

  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(ReadFileBytes(session.directory.PathOf(configFileName)),
            ReadFileBytes(sourceDirectory / "../cases/review_all_from_missing_file/expected.CNF"));
  EXPECT_FALSE(std::filesystem::exists(session.directory.PathOf(backupFileName)));
  EXPECT_EQ(session.console.screen().Rows(), Screen().Rows());
  // The first editor line stands right below the mode menu's answer line, on the same screen.
  EXPECT_TRUE(session.ShowedRow(8, Blanks(19) + "  Please select either 1 or 2 ? 1"));
  EXPECT_TRUE(session.ShowedRow(9, "Current System File ="));
}

// The example file in menu mode: a change in every category, a category number that runs
// nothing, then category 4. The old file becomes the backup.
TEST(WholeRun, MenuModeOverTheExampleFile) {
  Session session(Answers({
      "2",                                                           // the mode menu
      "1", "NEWLINE", "",     "",    "",     "",    "",              // category 1
      "9",                                                           // runs nothing
      "2", "",        "",     "4",   "",     "9",   "",       "",    // equalizer, splitter, DC
      "1", "17",      "1.25", "1",   "2.75", "2.5", "",       "11",  // taps
      "3", "1",       "BS-1", "3.5", "7",    "",    "AMP1-X",        // bridgers, modules
      "1", "NORTH",   "",     "",    "47",   "",    "1",      "FEQ-6",
      "6", "1.5",  // stations, levels, EQs
      "4",         // quit and write
  }));
  const std::string example = ExampleConfig();
  session.directory.Write(configFileName, example);

  EXPECT_EQ(session.Run(), ExitStatus::saved);

  EXPECT_EQ(session.terminal.KeysLeft(), 0u);
  EXPECT_EQ(ReadFileBytes(session.directory.PathOf(configFileName)),
            ReadFileBytes(sourceDirectory / "../cases/menu_mode_every_category/expected.CNF"));
  EXPECT_EQ(ReadFileBytes(session.directory.PathOf(backupFileName)), example);
  // Each category starts at row 1 of the screen the category menu cleared.
  for (const char* first : {"Current System File =", "In-line Equalizer Hi-end attenuation",
                            "Total Bridger Splitters"}) {
    bool atRowOne = false;
    for (const Screen& screen : session.terminal.shown) {
      atRowOne = atRowOne || screen.Rows()[0].starts_with(first);
    }
    EXPECT_TRUE(atRowOne) << first;
  }
}

}  // namespace
}  // namespace vantorel::testing
