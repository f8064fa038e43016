// What an answer does to its field: an empty answer leaves everything and prints the same rows,
// a number row takes what the answer reads as, a text row takes the mended answer, and a number
// too large for a Real fails with the row's location and saves nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/failure.h"
#include "editors/editors.h"
#include "editors/save_config.h"
#include "tests/editors/editor_session.h"
#include "tests/editors/small_config.h"

namespace vantorel::testing {
namespace {

const Lines reviewAllRows = globalDefaultsRows + passiveCategory + activeCategory + Lines{savedRow};
constexpr int reviewAllPrompts = 42;

bool IsCountLine(const std::string& line) {
  return line.starts_with("There are") || line.starts_with("Total ");
}

// An answer at every prompt but the counts prints the same rows as a run without changes, only
// the prompt rows show what was typed; every field in use takes the answer, and the save writes
// exactly that.
TEST(Answers, ChangesEverywherePrintTheSameRowsAndReachEveryField) {
  std::string typed;
  Lines expected = reviewAllRows;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    if (expected[i] != emptyPrompt) continue;
    const std::string answer = IsCountLine(expected[i - 1]) ? "" : "7";
    typed += answer + "\r";
    expected[i] = PromptRow(answer);
  }
  EditorSession session(typed);
  session.dialogue.config = SmallConfig();

  ReviewAll(session.dialogue);

  EXPECT_EQ(session.Lines(), expected);
  SystemConfig sevens = SmallConfig();
  for (Real* number : {&sevens.topEndFrequency, &sevens.atten500FusedCh2, &sevens.atten500P3Ch2,
                       &sevens.atten750FusedCh2, &sevens.atten750P3Ch2, &sevens.inlineEqHiAtten,
                       &sevens.inlineEqLoAtten, &sevens.twoPortSplitterLoss, &sevens.feederLevelHi,
                       &sevens.feederLevelLo, &sevens.trunkLevelHi, &sevens.trunkLevelLo,
                       &sevens.tapPortMinHi, &sevens.tapPortMinLo}) {
    *number = 7;
  }
  for (std::size_t i : {1, 2}) sevens.dcs[i] = {7, 7, 7};
  sevens.taps[1] = {7, 7, 7, 7, 7};
  sevens.bridgers[1] = {"7", 7, 7};
  for (std::size_t i : {1, 2}) sevens.ampModules[i].name = "7";
  for (std::size_t i : {1, 2}) sevens.stations[i].name = "7";
  sevens.fwdEqs[1] = {"7", 7, 7};
  sevens.systemFile = "7";
  sevens.stampLine = "Conf. on 03-07-1991 for 7";
  EXPECT_EQ(session.dialogue.config, sevens);
  EXPECT_EQ(LoadConfig(session.files), sevens);
}

TEST(Answers, EmptyAnswersChangeNothing) {
  EditorSession session(Enters(reviewAllPrompts));
  session.dialogue.config = SmallConfig();

  ReviewAll(session.dialogue);

  EXPECT_EQ(session.Lines(), reviewAllRows);
  SystemConfig unchanged = SmallConfig();
  unchanged.stampLine = "Conf. on 03-07-1991 for MAINLINE";
  EXPECT_EQ(session.dialogue.config, unchanged);
  EXPECT_EQ(LoadConfig(session.files), unchanged);
}

struct NumberCase {
  std::string typed;
  Real stored;
};

// The answers at the top end frequency row, and the value line of the next visit.
TEST(Answers, NumberRowTakesWhatTheAnswerReadsAs) {
  const NumberCase cases[] = {
      {"abc", 0},    {"12.5 dB", 12.5f}, {"12,5", 12},        {"  -3", -3},
      {"+4", 4},     {"1D3", 1000},      {"&H1F", 31},        {"12.5dB", 0},
      {"0.1", 0.1f}, {"1E-50", 0},       {"\"8.25\"", 8.25f}, {"3.4E38", 3.4e38f},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("typed: " + c.typed);
    EditorSession session("\r" + c.typed + "\r" + Enters(4));
    session.dialogue.config = SmallConfig();

    Edit(session.dialogue, CategoryEditors(1)[0]);

    EXPECT_EQ(session.dialogue.config.topEndFrequency, c.stored);
    EXPECT_EQ(session.Lines()[4], PromptRow(c.typed));
  }
}

struct TextCase {
  std::string typed;
  std::string stored;
};

// The answers at the system file row: the item of the line, mended as the file can hold it, so
// that what the next visit shows is what is saved and read back.
TEST(Answers, TextRowTakesTheMendedAnswer) {
  const TextCase cases[] = {
      {"  NEW.SYS  ", "NEW.SYS  "},
      {"say \"hi\" there", "say 'hi' there"},
      {"Main St, Apt 4", "Main St"},
      {"\"Main St, Apt 4\" rest", "Main St, Apt 4"},
      {"\"open to the end", "open to the end"},
      {"\"\"", "MAINLINE"},
      {"   ", "MAINLINE"},
      {"", "MAINLINE"},
      {std::string(300, 'A'), std::string(254, 'A')},  // the line holds 255 of them
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("typed: " + c.typed);
    EditorSession session(c.typed + "\r" + Enters(5) + Enters(6));
    session.dialogue.config = SmallConfig();

    Edit(session.dialogue, CategoryEditors(1)[0]);
    session.console.ClearScreen();
    Edit(session.dialogue, CategoryEditors(1)[0]);

    EXPECT_EQ(session.dialogue.config.systemFile, c.stored);
    // The rows of the second visit up to its prompt: the label and the text, which starts on a
    // row of its own when it does not fit behind the label.
    const Screen& screen = session.console.screen();
    std::string shown;
    for (int row = 1; !screen.RowText(row).starts_with("Input change"); ++row) {
      shown += screen.RowText(row);
    }
    const std::string label = Padded("Current System File =", 45);
    const std::string expected =
        label.size() + c.stored.size() > 80 ? Padded(label, 80) + c.stored : label + c.stored;
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1),
              expected.substr(0, expected.find_last_not_of(' ') + 1));
    SaveConfig(session.dialogue);
    EXPECT_EQ(LoadConfig(session.files).systemFile, c.stored);
  }
}

// Every number row: 1E39 fails with overflow at the row's location, before the field changes,
// and nothing is saved. The prompts are counted through the review-all run of the small
// configuration.
struct OverflowCase {
  std::string_view label;
  int prompt;
  int location;
};

const OverflowCase overflowCases[] = {
    {"Top end frequency is currently", 1, 750},
    {"500 fused disc ch.2 attenuation", 2, 780},
    {"500 P III      ch.2 attenuation", 3, 810},
    {"750 fused disc ch.2 attenuation", 4, 840},
    {"750 P III      ch.2 attenuation", 5, 870},
    {"In-line Equalizer Hi-end attenuation", 6, 900},
    {"In-line Equalizer Lo-end attenuation", 7, 930},
    {"Two port splitter loss", 8, 960},
    {"There are currently 2  Directional couplers", 9, 990},
    {"DC value", 10, 1030},
    {"Hi-end insertion loss of this DC", 11, 1060},
    {"Lo-end insertion loss of this DC", 12, 1080},
    {"DC value", 13, 1030},
    {"Lo-end insertion loss of this DC", 15, 1080},
    {"There are currently 1  Taps available", 16, 1120},
    {"Tap value", 17, 1160},
    {"Hi-end insertion loss of the 4 port version", 18, 1190},
    {"Lo-end insertion loss of the 4 port version", 19, 1220},
    {"Hi-end insertion loss of the 2 port version", 20, 1250},
    {"Lo-end insertion loss of the 2 port version", 21, 1280},
    {"Default Hi-end Tap port minimum is", 22, 1330},
    {"Default Lo-end Tap port minimum is", 23, 1360},
    {"Total Bridger Splitters", 24, 1410},
    {"Hi-end attenuation  ", 26, 1470},
    {"Lo-end attenuation  ", 27, 1500},
    {"Total amplifier modules", 28, 1570},
    {"Total Stations available", 31, 1640},
    {"Default hi-end Feeder levels are", 34, 1720},
    {"Default lo-end Feeder levels are", 35, 1750},
    {"Default Hi-end Trunk levels are", 36, 1780},
    {"Default Lo-end Trunk levels are", 37, 1810},
    {"There are 1  Forward EQs for amps.", 38, 1900},
    {"Hi-end attenuation is", 40, 1970},
    {"Lo-end attenuation is", 41, 2000},
};

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, FailsWithTheRowsLocationAndSavesNothing) {
  const OverflowCase& c = GetParam();
  for (std::string_view typed : {"1E39", "-1e39"}) {
    SCOPED_TRACE(typed);
    EditorSession session(Enters(c.prompt) + std::string(typed) + "\r" + Enters(60));
    session.dialogue.config = SmallConfig();

    try {
      ReviewAll(session.dialogue);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure, (Failure{FailureCode::overflow, c.location}));
    }

    const Screen& screen = session.console.screen();
    EXPECT_TRUE(screen.RowText(screen.CursorRow() - 2).starts_with(c.label));
    EXPECT_EQ(screen.Rows()[screen.CursorRow() - 2], PromptRow(typed));
    EXPECT_EQ(session.dialogue.config, SmallConfig());
    EXPECT_FALSE(std::filesystem::exists(session.File(configFileName)));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryNumberRow, Overflow, ::testing::ValuesIn(overflowCases),
                         [](const auto& instance) {
                           return std::to_string(instance.param.location) + "_" +
                                  std::to_string(instance.param.prompt);
                         });

}  // namespace
}  // namespace vantorel::testing
