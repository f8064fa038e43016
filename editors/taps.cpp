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
     .field = &Config::tapCount,
     .suffix = " Taps available ",
     .blankLines = 1,
     .location = 1120},
};

constexpr Row<Tap> tapRows[] = {
    {.label = "Tap value                                  ",
     .composition = numberLine,
     .field = &Tap::value,
     .blankLines = 1,
     .location = 1160},
    {.label = "Hi-end insertion loss of the 4 port version",
     .composition = valueLine,
     .field = &Tap::hiLoss4Port,
     .blankLines = 1,
     .location = 1190},
    {.label = "Lo-end insertion loss of the 4 port version",
     .composition = valueLine,
     .field = &Tap::loLoss4Port,
     .blankLines = 1,
     .location = 1220},
    {.label = "Hi-end insertion loss of the 2 port version",
     .composition = valueLine,
     .field = &Tap::hiLoss2Port,
     .blankLines = 1,
     .location = 1250},
    {.label = "Lo-end insertion loss of the 2 port version",
     .composition = valueLine,
     .field = &Tap::loLoss2Port,
     .location = 1280},
};

constexpr Row<Config> tapPortMinimumRows[] = {
    {.label = "Default Hi-end Tap port minimum is         ",
     .composition = numberLine,
     .field = &Config::tapPortMinHi,
     .blankLines = 1,
     .location = 1330},
    {.label = "Default Lo-end Tap port minimum is         ",
     .composition = numberLine,
     .field = &Config::tapPortMinLo,
     .blankLines = 1,
     .location = 1360},
};

static_assert(RowsAreSound(tapCountRows) && RowsAreSound(tapRows) &&
              RowsAreSound(tapPortMinimumRows));

}  // namespace

// Every tap opens with a blank line; one more follows the last.
void EditTaps(RowWalk& walk) {
  walk.Rows(tapCountRows);
  walk.Entries(&Config::tapCount, &Config::taps, tapRows, "Tap", 1);
  walk.BlankLines(1);
  walk.Rows(tapPortMinimumRows);
}

}  // namespace vantorel
