// The second half of category 3: the stations, the default feeder and trunk levels and the
// forward equalizers.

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
     .field = &Config::stationCount,
     .blankLines = 1,
     .location = 1640},
};

constexpr Row<Station> stationRows[] = {
    {.label = "Station #",
     .composition = entryLine,
     .field = &Station::name,
     .suffix = " was                      ",
     .location = 1680},
};

constexpr Row<Config> levelAndEqCountRows[] = {
    {.label = "Default hi-end Feeder levels are           ",
     .composition = numberLine,
     .field = &Config::feederLevelHi,
     .blankLines = 1,
     .location = 1720},
    {.label = "Default lo-end Feeder levels are           ",
     .composition = numberLine,
     .field = &Config::feederLevelLo,
     .blankLines = 1,
     .location = 1750},
    {.label = "Default Hi-end Trunk levels are            ",
     .composition = numberLine,
     .field = &Config::trunkLevelHi,
     .blankLines = 1,
     .location = 1780},
    {.label = "Default Lo-end Trunk levels are            ",
     .composition = numberLine,
     .field = &Config::trunkLevelLo,
     .blankLines = 2,
     .location = 1810},
    {.label = "There are",
     .composition = numberLine,
     .field = &Config::fwdEqCount,
     .suffix = " Forward EQs for amps.",
     .blankLines = 1,
     .location = 1900},
};

constexpr Row<ForwardEqualizer> equalizerRows[] = {
    {.label = "Forward Equalizer #",
     .composition = entryLine,
     .field = &ForwardEqualizer::name,
     .suffix = "     is         ",
     .blankLines = 1,
     .location = 1940},
    {.label = "Hi-end attenuation is                      ",
     .composition = valueLine,
     .field = &ForwardEqualizer::hiAtten,
     .blankLines = 1,
     .location = 1970},
    {.label = "Lo-end attenuation is                      ",
     .composition = valueLine,
     .field = &ForwardEqualizer::loAtten,
     .blankLines = 1,
     .location = 2000},
};

static_assert(RowsAreSound(stationCountRows) && RowsAreSound(stationRows) &&
              RowsAreSound(levelAndEqCountRows) && RowsAreSound(equalizerRows));

}  // namespace

// The stations follow one another without blank lines; one closes the walk, and one more the
// forward equalizers.
void EditStationsLevelsAndFwdEqs(RowWalk& walk) {
  walk.Rows(stationCountRows);
  walk.Entries(&Config::stationCount, &Config::stations, stationRows, "Station");
  walk.BlankLines(1);
  walk.Rows(levelAndEqCountRows);
  walk.Entries(&Config::fwdEqCount, &Config::fwdEqs, equalizerRows, "Forward Equalizer");
  walk.BlankLines(1);
}

}  // namespace vantorel
