// The second half of category 2: the taps and the default tap port minimums.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;
constexpr Composition numberLine = Composition::numberLine;

constexpr Row<Config> tapCountRows[] = {
    {.label = "There are currently",
     .composition = numberLine,
     .number = &Config::tapCount,
     .suffix = " Taps available ",
     .blankLines = 1,
     .location = 1120,
     .capacity = tapCapacity},
};

constexpr Row<Tap> tapRows[] = {
    {.label = "Tap value                                  ",
     .composition = numberLine,
     .number = &Tap::value,
     .blankLines = 1,
     .location = 1160},
    {.label = "Hi-end insertion loss of the 4 port version",
     .composition = valueLine,
     .number = &Tap::hiLoss4Port,
     .blankLines = 1,
     .location = 1190},
    {.label = "Lo-end insertion loss of the 4 port version",
     .composition = valueLine,
     .number = &Tap::loLoss4Port,
     .blankLines = 1,
     .location = 1220},
    {.label = "Hi-end insertion loss of the 2 port version",
     .composition = valueLine,
     .number = &Tap::hiLoss2Port,
     .blankLines = 1,
     .location = 1250},
    {.label = "Lo-end insertion loss of the 2 port version",
     .composition = valueLine,
     .number = &Tap::loLoss2Port,
     .location = 1280},
};

constexpr Row<Config> tapPortMinimumRows[] = {
    {.label = "Default Hi-end Tap port minimum is         ",
     .composition = numberLine,
     .number = &Config::tapPortMinHi,
     .blankLines = 1,
     .location = 1330},
    {.label = "Default Lo-end Tap port minimum is         ",
     .composition = numberLine,
     .number = &Config::tapPortMinLo,
     .blankLines = 1,
     .location = 1360},
};

}  // namespace

void EditTaps(Dialogue& dialogue) {
  SystemConfig& config = dialogue.config;
  ChangeSteps(dialogue, tapCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.tapCount, config.taps.capacity); ++i) {
    BlankLines(dialogue.console, 1);
    ChangeSteps(dialogue, tapRows, config.taps[i]);
  }
  BlankLines(dialogue.console, 1);
  ChangeSteps(dialogue, tapPortMinimumRows, config);
  if (dialogue.categoryChoice > 0) return;
  EditBridgersAndAmpModules(dialogue);
}

void ListTaps(const SystemConfig& config, SettingListing& listing) {
  ListRows(listing, tapCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.tapCount, config.taps.capacity); ++i) {
    ListRows(listing, tapRows, config.taps[i], i, "Tap");
  }
  ListRows(listing, tapPortMinimumRows, config);
}

}  // namespace vantorel
