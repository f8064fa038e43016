// The second half of category 3: the stations, the default feeder and trunk levels and the
// forward equalizers. In review-all mode the save follows.

#include "editors/save_config.h"
#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;
constexpr Composition numberLine = Composition::numberLine;
constexpr Composition entryLine = Composition::entryLine;

constexpr Row<Config> stationCountRows[] = {
    {.label = "Total Stations available                   ",
     .composition = numberLine,
     .number = &Config::stationCount,
     .blankLines = 1,
     .location = 1640,
     .capacity = listCapacity},
};

constexpr Row<Station> stationRows[] = {
    {.label = "Station #",
     .composition = entryLine,
     .text = &Station::name,
     .suffix = " was                      ",
     .location = 1680},
};

constexpr Row<Config> levelAndEqCountRows[] = {
    {.label = "Default hi-end Feeder levels are           ",
     .composition = numberLine,
     .number = &Config::feederLevelHi,
     .blankLines = 1,
     .location = 1720},
    {.label = "Default lo-end Feeder levels are           ",
     .composition = numberLine,
     .number = &Config::feederLevelLo,
     .blankLines = 1,
     .location = 1750},
    {.label = "Default Hi-end Trunk levels are            ",
     .composition = numberLine,
     .number = &Config::trunkLevelHi,
     .blankLines = 1,
     .location = 1780},
    {.label = "Default Lo-end Trunk levels are            ",
     .composition = numberLine,
     .number = &Config::trunkLevelLo,
     .blankLines = 2,
     .location = 1810},
    {.label = "There are",
     .composition = numberLine,
     .number = &Config::fwdEqCount,
     .suffix = " Forward EQs for amps.",
     .blankLines = 1,
     .location = 1900,
     .capacity = listCapacity},
};

constexpr Row<ForwardEqualizer> equalizerRows[] = {
    {.label = "Forward Equalizer #",
     .composition = entryLine,
     .text = &ForwardEqualizer::name,
     .suffix = "     is         ",
     .blankLines = 1,
     .location = 1940},
    {.label = "Hi-end attenuation is                      ",
     .composition = valueLine,
     .number = &ForwardEqualizer::hiAtten,
     .blankLines = 1,
     .location = 1970},
    {.label = "Lo-end attenuation is                      ",
     .composition = valueLine,
     .number = &ForwardEqualizer::loAtten,
     .blankLines = 1,
     .location = 2000},
};

}  // namespace

void EditStationsLevelsAndFwdEqs(Dialogue& dialogue) {
  SystemConfig& config = dialogue.config;
  ChangeSteps(dialogue, stationCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.stationCount, config.stations.capacity); ++i) {
    ChangeSteps(dialogue, stationRows, config.stations[i], i);
  }
  BlankLines(dialogue.console, 1);
  ChangeSteps(dialogue, levelAndEqCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.fwdEqCount, config.fwdEqs.capacity); ++i) {
    ChangeSteps(dialogue, equalizerRows, config.fwdEqs[i], i);
  }
  BlankLines(dialogue.console, 1);
  if (dialogue.categoryChoice > 0) return;
  SaveConfig(dialogue);
}

void ListStationsLevelsAndFwdEqs(const SystemConfig& config, SettingListing& listing) {
  ListRows(listing, stationCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.stationCount, config.stations.capacity); ++i) {
    ListRows(listing, stationRows, config.stations[i], i);
  }
  ListRows(listing, levelAndEqCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.fwdEqCount, config.fwdEqs.capacity); ++i) {
    ListRows(listing, equalizerRows, config.fwdEqs[i], i, "Forward Equalizer");
  }
}

}  // namespace vantorel
