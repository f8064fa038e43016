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
    {.composition = numberLine, .field = &Config::bridgerCount, .blankLines = 1, .location = 1410},
};

constexpr Row<BridgerSplitter> bridgerRows[] = {
    {.composition = Composition::textLine, .field = &BridgerSplitter::id, .location = 1450},
    {.composition = valueLine,
     .field = &BridgerSplitter::hiAtten,
     .blankLines = 1,
     .location = 1470},
    {.composition = valueLine,
     .field = &BridgerSplitter::loAtten,
     .blankLines = 1,
     .location = 1500},
};

constexpr Row<Config> moduleCountRows[] = {
    {.composition = numberLine,
     .field = &Config::ampModuleCount,
     .blankLines = 1,
     .location = 1570},
};

constexpr Row<AmplifierModule> moduleRows[] = {
    {.composition = Composition::entryLine, .field = &AmplifierModule::name, .location = 1610},
    // The number kept with a module, which no screen shows.
    {.composition = valueLine, .field = &AmplifierModule::number, .listedOnly = true},
};

// Stops the build when a row pairs a text field with a number line or the reverse, or when a
// number the dialogue stores has no location. The listed-only row may go without one, as
// ChangeStep passes it by.
static_assert(RowsAreSound(bridgerCountRows) && RowsAreSound(bridgerRows) &&
              RowsAreSound(moduleCountRows) && RowsAreSound(moduleRows));

}  // namespace

void EditBridgersAndAmpModules(RowWalk& walk) {
  walk.Rows(bridgerCountRows);
  walk.Entries(&Config::bridgerCount, &Config::bridgers, bridgerRows);
  walk.Rows(moduleCountRows);
  walk.Entries(&Config::ampModuleCount, &Config::ampModules, moduleRows);
}

}  // namespace vantorel
