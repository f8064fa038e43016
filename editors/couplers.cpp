// The first half of category 2: the in-line equalizer, the two-port splitter and the
// directional couplers.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
// The loss and attenuation rows of both tables share this composition, which shows a value in the
// "##.##" format.
constexpr Composition valueLine = Composition::valueLine;

constexpr Row<Config> passiveRows[] = {
    {.composition = valueLine, .field = &Config::inlineEqHiAtten, .blankLines = 1, .location = 900},
    {.composition = valueLine, .field = &Config::inlineEqLoAtten, .blankLines = 1, .location = 930},
    {.composition = valueLine,
     .field = &Config::twoPortSplitterLoss,
     .blankLines = 1,
     .location = 960},
    {.composition = Composition::numberLine,
     .field = &Config::dcCount,
     .blankLines = 1,
     .location = 990},
};

constexpr Row<DirectionalCoupler> couplerRows[] = {
    {.composition = valueLine,
     .field = &DirectionalCoupler::value,
     .blankLines = 1,
     .location = 1030},
    {.composition = valueLine, .field = &DirectionalCoupler::hiLoss, .location = 1060},
    {.composition = valueLine,
     .field = &DirectionalCoupler::loLoss,
     .blankLines = 1,
     .location = 1080},
};

// A table that RowsAreSound refuses stops the build instead of reaching a walk.
static_assert(RowsAreSound(passiveRows) && RowsAreSound(couplerRows));

}  // namespace

// No line numbers a coupler on the screen; the listing names each "DC #i".
void EditEqualizersSplitterAndCouplers(RowWalk& walk) {
  walk.Rows(passiveRows);
  walk.Entries(&Config::dcCount, &Config::dcs, couplerRows);
}

}  // namespace vantorel
