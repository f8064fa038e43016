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
     .text = &Config::systemFile,
     .blankLines = 1,
     .location = 720},
    {.label = "Top end frequency is currently              ",
     .composition = valueLine,
     .number = &Config::topEndFrequency,
     .blankLines = 1,
     .location = 750},
    {.label = "500 fused disc ch.2 attenuation             ",
     .composition = valueLine,
     .number = &Config::atten500FusedCh2,
     .blankLines = 1,
     .location = 780},
    {.label = "500 P III      ch.2 attenuation             ",
     .composition = valueLine,
     .number = &Config::atten500P3Ch2,
     .blankLines = 1,
     .location = 810},
    {.label = "750 fused disc ch.2 attenuation             ",
     .composition = valueLine,
     .number = &Config::atten750FusedCh2,
     .blankLines = 1,
     .location = 840},
    {.label = "750 P III      ch.2 attenuation             ",
     .composition = valueLine,
     .number = &Config::atten750P3Ch2,
     .blankLines = 1,
     .location = 870},
};

}  // namespace

void EditGlobalDefaults(Dialogue& dialogue) {
  ChangeSteps(dialogue, globalRows, dialogue.config);
  if (dialogue.categoryChoice > 0) return;
  EditEqualizersSplitterAndCouplers(dialogue);
}

void ListGlobalDefaults(const SystemConfig& config, SettingListing& listing) {
  ListRows(listing, globalRows, config);
}

}  // namespace vantorel
