// The first half of category 2: the in-line equalizer, the two-port splitter and the
// directional couplers. The tap editor follows in both modes.

#include "editors/change_step.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

using Config = SystemConfig;
constexpr Composition valueLine = Composition::valueLine;

constexpr Row<Config> passiveRows[] = {
    {.label = "In-line Equalizer Hi-end attenuation        ",
     .composition = valueLine,
     .number = &Config::inlineEqHiAtten,
     .blankLines = 1,
     .location = 900},
    {.label = "In-line Equalizer Lo-end attenuation        ",
     .composition = valueLine,
     .number = &Config::inlineEqLoAtten,
     .blankLines = 1,
     .location = 930},
    {.label = "Two port splitter loss                      ",
     .composition = valueLine,
     .number = &Config::twoPortSplitterLoss,
     .blankLines = 1,
     .location = 960},
    {.label = "There are currently",
     .composition = Composition::numberLine,
     .number = &Config::dcCount,
     .suffix = " Directional couplers",
     .blankLines = 1,
     .location = 990,
     .capacity = listCapacity},
};

constexpr Row<DirectionalCoupler> couplerRows[] = {
    {.label = "DC value                                    ",
     .composition = valueLine,
     .number = &DirectionalCoupler::value,
     .blankLines = 1,
     .location = 1030},
    {.label = "Hi-end insertion loss of this DC            ",
     .composition = valueLine,
     .number = &DirectionalCoupler::hiLoss,
     .location = 1060},
    {.label = "Lo-end insertion loss of this DC            ",
     .composition = valueLine,
     .number = &DirectionalCoupler::loLoss,
     .blankLines = 1,
     .location = 1080},
};

}  // namespace

void EditEqualizersSplitterAndCouplers(Dialogue& dialogue) {
  SystemConfig& config = dialogue.config;
  ChangeSteps(dialogue, passiveRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.dcCount, config.dcs.capacity); ++i) {
    ChangeSteps(dialogue, couplerRows, config.dcs[i]);
  }
  EditTaps(dialogue);
}

void ListEqualizersSplitterAndCouplers(const SystemConfig& config, SettingListing& listing) {
  ListRows(listing, passiveRows, config);
  for (std::size_t i = 1; i <= EntriesInUse(config.dcCount, config.dcs.capacity); ++i) {
    ListRows(listing, couplerRows, config.dcs[i], i, "DC");
  }
}

}  // namespace vantorel
