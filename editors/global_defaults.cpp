// Category 1: the system file name, the top end frequency and the four cable attenuations.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;

constexpr Row<Config> globalRows[] = {
    {.label = "Current System File =                        ",
     .composition = Composition::textLine,
     .field = &Config::systemFile,
     .blankLines = 1,
     .location = 720},
    {.label = "Top end frequency is currently              ",
     .composition = valueLine,
     .field = &Config::topEndFrequency,
     .blankLines = 1,
     .location = 750},
    {.label = "500 fused disc ch.2 attenuation             ",
     .composition = valueLine,
     .field = &Config::atten500FusedCh2,
     .blankLines = 1,
     .location = 780},
    {.label = "500 P III      ch.2 attenuation             ",
     .composition = valueLine,
     .field = &Config::atten500P3Ch2,
     .blankLines = 1,
     .location = 810},
    {.label = "750 fused disc ch.2 attenuation             ",
     .composition = valueLine,
     .field = &Config::atten750FusedCh2,
     .blankLines = 1,
     .location = 840},
    {.label = "750 P III      ch.2 attenuation             ",
     .composition = valueLine,
     .field = &Config::atten750P3Ch2,
     .blankLines = 1,
     .location = 870},
};

static_assert(RowsAreSound(globalRows));

}  // namespace

void EditGlobalDefaults(RowWalk& walk) {
  walk.Rows(globalRows);
}

}  // namespace vantorel
