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

// The station count has a table to itself because the station entries come between it and the
// level rows.
constexpr Row<Config> stationCountRows[] = {
    {.composition = numberLine, .field = &Config::stationCount, .blankLines = 1, .location = 1640},
};

constexpr Row<Station> stationRows[] = {
    {.composition = entryLine, .field = &Station::name, .location = 1680},
};

// These rows belong to the record itself, not to a list entry. The equalizer count stands last so
// that its entries can follow directly; the two blank lines after trunkLevelLo set it apart from
// the levels.
constexpr Row<Config> levelAndEqCountRows[] = {
    {.composition = numberLine, .field = &Config::feederLevelHi, .blankLines = 1, .location = 1720},
    {.composition = numberLine, .field = &Config::feederLevelLo, .blankLines = 1, .location = 1750},
    {.composition = numberLine, .field = &Config::trunkLevelHi, .blankLines = 1, .location = 1780},
    {.composition = numberLine, .field = &Config::trunkLevelLo, .blankLines = 2, .location = 1810},
    {.composition = numberLine, .field = &Config::fwdEqCount, .blankLines = 1, .location = 1900},
};

constexpr Row<ForwardEqualizer> equalizerRows[] = {
    {.composition = entryLine, .field = &ForwardEqualizer::name, .blankLines = 1, .location = 1940},
    {.composition = valueLine,
     .field = &ForwardEqualizer::hiAtten,
     .blankLines = 1,
     .location = 1970},
    {.composition = valueLine,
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
  // Comes after the count's row, so that a count changed there is already in the record when the
  // stations are walked.
  walk.Entries(&Config::stationCount, &Config::stations, stationRows);
  // Not tied to any station, so it is asked for even when the count is 0.
  walk.BlankLines(1);
  walk.Rows(levelAndEqCountRows);
  walk.Entries(&Config::fwdEqCount, &Config::fwdEqs, equalizerRows);
  // Adds to the blank line that the last loAtten row already asks for, so two follow the final
  // equalizer.
  walk.BlankLines(1);
}

}  // namespace vantorel
