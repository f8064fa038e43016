// The one table of screens: the rows of each category editor in the order its screen shows them.
// Every row names its field, its composition and its blank lines; the words, the store's
// location and each list's capacity and entry name are the field table's.

#include "editors/editors.h"

namespace vantorel {

namespace {

constexpr Composition valueLine = Composition::valueLine;
constexpr Composition numberLine = Composition::numberLine;
constexpr Composition entryLine = Composition::entryLine;
constexpr Composition textLine = Composition::textLine;

// Blank lines alone, not after a prompt.
constexpr Row Blank(int count) {
  return {.blankLines = count};
}

}  // namespace

std::span<const Editor> CategoryEditors(int category) {
  using namespace fields;
  // clang-format off
  // Category 1: the system file name, the top end frequency and the four cable attenuations.
  static const Row globalDefaultRows[] = {
      {&systemFile,          textLine,   1},
      {&topEndFrequency,     valueLine,  1},
      {&atten500FusedCh2,    valueLine,  1},
      {&atten500P3Ch2,       valueLine,  1},
      {&atten750FusedCh2,    valueLine,  1},
      {&atten750P3Ch2,       valueLine,  1},
  };
  // Category 2, first: the in-line equalizer, the two-port splitter and the directional
  // couplers. No line numbers a coupler on the screen; the listing names each "DC #i".
  static const Row couplerRows[] = {
      {&inlineEqHiAtten,     valueLine,  1},
      {&inlineEqLoAtten,     valueLine,  1},
      {&twoPortSplitterLoss, valueLine,  1},
      {&dcCount,             numberLine, 1},
      {&dcs::value,          valueLine,  1},
      {&dcs::hiLoss,         valueLine,  0},
      {&dcs::loLoss,         valueLine,  1},
  };
  // Category 2, second: the taps, each opening with a blank line and one more after the last,
  // and the default tap port minimums.
  static const Row tapRows[] = {
      {&tapCount,            numberLine, 1},
      Blank(1),
      {&taps::value,         numberLine, 1},
      {&taps::hiLoss4Port,   valueLine,  1},
      {&taps::loLoss4Port,   valueLine,  1},
      {&taps::hiLoss2Port,   valueLine,  1},
      {&taps::loLoss2Port,   valueLine,  0},
      Blank(1),
      {&tapPortMinHi,        numberLine, 1},
      {&tapPortMinLo,        numberLine, 1},
  };
  // Category 3, first: the bridger splitters and the amplifier-module names. The module's
  // number, which no screen shows, is kept as it is.
  static const Row bridgerAndModuleRows[] = {
      {&bridgerCount,        numberLine, 1},
      {&bridgers::id,        textLine,   0},
      {&bridgers::hiAtten,   valueLine,  1},
      {&bridgers::loAtten,   valueLine,  1},
      {&ampModuleCount,      numberLine, 1},
      {&ampModules::name,    entryLine,  0},
      {&ampModules::number,  valueLine,  0, /*listedOnly=*/true},
  };
  // Category 3, second: the stations, which follow one another without blank lines, the default
  // feeder and trunk levels and the forward equalizers; one blank line closes each walk.
  static const Row stationLevelAndEqRows[] = {
      {&stationCount,        numberLine, 1},
      {&stations::name,      entryLine,  0},
      Blank(1),
      {&feederLevelHi,       numberLine, 1},
      {&feederLevelLo,       numberLine, 1},
      {&trunkLevelHi,        numberLine, 1},
      {&trunkLevelLo,        numberLine, 2},
      {&fwdEqCount,          numberLine, 1},
      {&fwdEqs::name,        entryLine,  1},
      {&fwdEqs::hiAtten,     valueLine,  1},
      {&fwdEqs::loAtten,     valueLine,  1},
      Blank(1),
  };
  // clang-format on
  static const Editor globalDefaults[] = {{globalDefaultRows}};
  static const Editor passives[] = {{couplerRows}, {tapRows}};
  static const Editor actives[] = {{bridgerAndModuleRows}, {stationLevelAndEqRows}};
  switch (category) {
    case 1:
      return globalDefaults;
    case 2:
      return passives;
    case 3:
      return actives;
    default:
      return {};
  }
}

}  // namespace vantorel
