// The first half of category 3: the bridger splitters and the amplifier-module names. The
// module's number is kept as it is. The station editor follows in both modes.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;
constexpr Composition numberLine = Composition::numberLine;

constexpr Row<Config> bridgerCountRows[] = {
    {.label = "Total Bridger Splitters                    ",
     .composition = numberLine,
     .number = &Config::bridgerCount,
     .blankLines = 1,
     .location = 1410,
     .capacity = listCapacity},
};

constexpr Row<BridgerSplitter> bridgerRows[] = {
    {.label = "Bridger splitter ID.                       ",
     .composition = Composition::textLine,
     .text = &BridgerSplitter::id,
     .location = 1450},
    {.label = "Hi-end attenuation                         ",
     .composition = valueLine,
     .number = &BridgerSplitter::hiAtten,
     .blankLines = 1,
     .location = 1470},
    {.label = "Lo-end attenuation                         ",
     .composition = valueLine,
     .number = &BridgerSplitter::loAtten,
     .blankLines = 1,
     .location = 1500},
};

constexpr Row<Config> moduleCountRows[] = {
    {.label = "Total amplifier modules                    ",
     .composition = numberLine,
     .number = &Config::ampModuleCount,
     .blankLines = 1,
     .location = 1570,
     .capacity = listCapacity},
};

constexpr Row<AmplifierModule> moduleRows[] = {
    {.label = "Amplifier module #",
     .composition = Composition::entryLine,
     .text = &AmplifierModule::name,
     .suffix = " IS CURRENTLY     ",
     .location = 1610},
};

// Only listed: the number kept with a module, which no screen shows.
constexpr Row<AmplifierModule> moduleNumberRows[] = {
    {.label = "Number kept with the module                ",
     .composition = valueLine,
     .number = &AmplifierModule::number},
};

}  // namespace

void EditBridgersAndAmpModules(Dialogue& dialogue) {
  SystemConfig& config = dialogue.config;
  ChangeSteps(dialogue, bridgerCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.bridgerCount, config.bridgers.capacity); ++i) {
    ChangeSteps(dialogue, bridgerRows, config.bridgers[i]);
  }
  ChangeSteps(dialogue, moduleCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.ampModuleCount, config.ampModules.capacity);
       ++i) {
    ChangeSteps(dialogue, moduleRows, config.ampModules[i], i);
  }
  EditStationsLevelsAndFwdEqs(dialogue);
}

void ListBridgersAndAmpModules(const SystemConfig& config, SettingListing& listing) {
  ListRows(listing, bridgerCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.bridgerCount, config.bridgers.capacity); ++i) {
    ListRows(listing, bridgerRows, config.bridgers[i], i, "Bridger splitter");
  }
  ListRows(listing, moduleCountRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.ampModuleCount, config.ampModules.capacity);
       ++i) {
    ListRows(listing, moduleRows, config.ampModules[i], i);
    ListRows(listing, moduleNumberRows, config.ampModules[i], i, "Amplifier module");
  }
}

}  // namespace vantorel
