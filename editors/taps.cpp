// The second half of category 2: the taps and the default tap port minimums.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;
constexpr Composition numberLine = Composition::numberLine;

constexpr Row<Config> tapCountRows[] = {
    {.composition = numberLine, .field = &Config::tapCount, .blankLines = 1, .location = 1120},
};

// The last row asks for no blank line, since either the next tap's opening line or the closing one
// after the list follows it.
constexpr Row<Tap> tapRows[] = {
    {.composition = numberLine, .field = &Tap::value, .blankLines = 1, .location = 1160},
    {.composition = valueLine, .field = &Tap::hiLoss4Port, .blankLines = 1, .location = 1190},
    {.composition = valueLine, .field = &Tap::loLoss4Port, .blankLines = 1, .location = 1220},
    {.composition = valueLine, .field = &Tap::hiLoss2Port, .blankLines = 1, .location = 1250},
    {.composition = valueLine, .field = &Tap::loLoss2Port, .location = 1280},
};

// Kept apart from the tap rows because these are fields of the record, shown once and not for each
// tap.
constexpr Row<Config> tapPortMinimumRows[] = {
    {.composition = numberLine, .field = &Config::tapPortMinHi, .blankLines = 1, .location = 1330},
    {.composition = numberLine, .field = &Config::tapPortMinLo, .blankLines = 1, .location = 1360},
};

static_assert(RowsAreSound(tapCountRows) && RowsAreSound(tapRows) &&
              RowsAreSound(tapPortMinimumRows));

}  // namespace

// Every tap opens with a blank line; one more follows the last.
void EditTaps(RowWalk& walk) {
  walk.Rows(tapCountRows);
  // The final 1 is the blank line that opens each tap. With two taps the sequence is blank, tap 1,
  // blank, tap 2, and then the closing blank below.
  walk.Entries(&Config::tapCount, &Config::taps, tapRows, 1);
  walk.BlankLines(1);
  walk.Rows(tapPortMinimumRows);
}

}  // namespace vantorel
