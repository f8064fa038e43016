// The first half of category 3: the bridger splitters and the amplifier-module names. The
// module's number is kept as it is.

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
     .field = &Config::bridgerCount,
     .blankLines = 1,
     .location = 1410},
};

constexpr Row<BridgerSplitter> bridgerRows[] = {
    {.label = "Bridger splitter ID.                       ",
     .composition = Composition::textLine,
     .field = &BridgerSplitter::id,
     .location = 1450},
    {.label = "Hi-end attenuation                         ",
     .composition = valueLine,
     .field = &BridgerSplitter::hiAtten,
     .blankLines = 1,
     .location = 1470},
    {.label = "Lo-end attenuation                         ",
     .composition = valueLine,
     .field = &BridgerSplitter::loAtten,
     .blankLines = 1,
     .location = 1500},
};

constexpr Row<Config> moduleCountRows[] = {
    {.label = "Total amplifier modules                    ",
     .composition = numberLine,
     .field = &Config::ampModuleCount,
     .blankLines = 1,
     .location = 1570},
};

constexpr Row<AmplifierModule> moduleRows[] = {
    {.label = "Amplifier module #",
     .composition = Composition::entryLine,
     .field = &AmplifierModule::name,
     .suffix = " IS CURRENTLY     ",
     .location = 1610},
    // The number kept with a module, which no screen shows.
    {.label = "Number kept with the module                ",
     .composition = valueLine,
     .field = &AmplifierModule::number,
     .listedOnly = true},
};

static_assert(RowsAreSound(bridgerCountRows) && RowsAreSound(bridgerRows) &&
              RowsAreSound(moduleCountRows) && RowsAreSound(moduleRows));

}  // namespace

void EditBridgersAndAmpModules(RowWalk& walk) {
  walk.Rows(bridgerCountRows);
  walk.Entries(&Config::bridgerCount, &Config::bridgers, bridgerRows, "Bridger splitter");
  walk.Rows(moduleCountRows);
  walk.Entries(&Config::ampModuleCount, &Config::ampModules, moduleRows, "Amplifier module");
}

}  // namespace vantorel
