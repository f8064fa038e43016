// Category 1: the system file name, the top end frequency and the four cable attenuations.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;

// All six rows are fields of the one record, and none is the count of a list, so a single table
// covers the whole editor and no entries need walking.
constexpr Row<Config> globalRows[] = {
    {.composition = Composition::textLine,
     .field = &Config::systemFile,
     .blankLines = 1,
     .location = 720},
    {.composition = valueLine, .field = &Config::topEndFrequency, .blankLines = 1, .location = 750},
    {.composition = valueLine,
     .field = &Config::atten500FusedCh2,
     .blankLines = 1,
     .location = 780},
    {.composition = valueLine, .field = &Config::atten500P3Ch2, .blankLines = 1, .location = 810},
    {.composition = valueLine,
     .field = &Config::atten750FusedCh2,
     .blankLines = 1,
     .location = 840},
    {.composition = valueLine, .field = &Config::atten750P3Ch2, .blankLines = 1, .location = 870},
};

// Evaluated at compile time, which the constexpr table allows: a table that RowsAreSound rejects
// stops the build instead of failing in a dialogue.
static_assert(RowsAreSound(globalRows));

}  // namespace

void EditGlobalDefaults(RowWalk& walk) {
  walk.Rows(globalRows);
}

}  // namespace vantorel
