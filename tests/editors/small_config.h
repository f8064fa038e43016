/*
 * Supplies one fixed record together with the exact rows its dialogue writes, so that an editor
 * test can compare a whole transcript instead of single lines. The row lists hold literal text
 * rather than anything computed from the record, so a changed value, label or blank line has to be
 * changed by hand in both places. Lists for single editors are joined into lists for whole
 * categories, in the order the screens appear.
 */
#pragma once
// A small configuration for the editor tests: two couplers, one tap, one bridger splitter, two
// amplifier modules, two stations and one forward equalizer; and the rows its editors write when
// every answer is empty.

#include <string>
#include <vector>

#include "config/system_config.h"
#include "tests/config/config_test_support.h"
#include "tests/editors/editor_session.h"

namespace vantorel::testing {

// Each count agrees with the numbered entries given for it. The fractions are all multiples of
// .25, exact in binary, so showing two decimals rounds nothing: .5 appears below as " 0.50". The
// stamp's date differs from the 03-07-1991 of the session, which tells a newly stamped record from
// this one.
inline SystemConfig SmallConfig() {
  return RecordOf({
      "systemFile=MAINLINE",
      "topEndFrequency=55",
      "atten500FusedCh2=1.5",
      "atten500P3Ch2=1.75",
      "atten750FusedCh2=1.25",
      "atten750P3Ch2=2.25",
      "inlineEqHiAtten=.5",
      "inlineEqLoAtten=.25",
      "twoPortSplitterLoss=3.5",
      "dcCount=2",
      "dcs.1.value=8",
      "dcs.1.hiLoss=1.5",
      "dcs.1.loLoss=.5",
      "dcs.2.value=12",
      "dcs.2.hiLoss=2",
      "dcs.2.loLoss=1",
      "tapCount=1",
      "taps.1.value=17",
      "taps.1.hiLoss4Port=1.25",
      "taps.1.loLoss4Port=1",
      "taps.1.hiLoss2Port=2.75",
      "taps.1.loLoss2Port=2.5",
      "ampModuleCount=2",
      "ampModules.1.name=AMP1",
      "ampModules.1.number=3",
      "ampModules.2.name=AMP2",
      "ampModules.2.number=4",
      "stationCount=2",
      "stations.1.name=NORTH",
      "stations.2.name=SOUTH",
      "feederLevelHi=48",
      "feederLevelLo=40",
      "trunkLevelHi=46",
      "trunkLevelLo=38",
      "tapPortMinHi=12",
      "tapPortMinLo=10",
      "fwdEqCount=1",
      "fwdEqs.1.name=FEQ-6",
      "fwdEqs.1.hiAtten=6",
      "fwdEqs.1.loAtten=1.5",
      "bridgerCount=1",
      "bridgers.1.id=BS-2",
      "bridgers.1.hiAtten=3.5",
      "bridgers.1.loAtten=7",
      "stampLine=Conf. on 01-02-1990 for MAINLINE",
  });
}

using Lines = std::vector<std::string>;

// The left list is taken by value, so the shared constants stay unchanged. Lines is only an alias
// of a std::vector, so argument-dependent lookup does not search this namespace: code outside it
// must name the operator in a using declaration.
inline Lines operator+(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Defined ahead of the lists because they copy it during their own initialization.
inline const std::string emptyPrompt = PromptRow();

// The small configuration's screens when every answer is empty.
// clang-format off
inline const Lines globalDefaultsRows = {
    Padded("Current System File =", 45) + "MAINLINE", emptyPrompt, "",
    Padded("Top end frequency is currently", 44) + "55.00", emptyPrompt, "",
    Padded("500 fused disc ch.2 attenuation", 44) + " 1.50", emptyPrompt, "",
    Padded("500 P III      ch.2 attenuation", 44) + " 1.75", emptyPrompt, "",
    Padded("750 fused disc ch.2 attenuation", 44) + " 1.25", emptyPrompt, "",
    Padded("750 P III      ch.2 attenuation", 44) + " 2.25", emptyPrompt, "",
};

// Numbers fill five columns after a label of 44, hence the blank in " 8.00" and none in "12.00".
// Each coupler takes eight rows, with no blank row between its two losses.
inline const Lines passiveRows = {
    Padded("In-line Equalizer Hi-end attenuation", 44) + " 0.50", emptyPrompt, "",
    Padded("In-line Equalizer Lo-end attenuation", 44) + " 0.25", emptyPrompt, "",
    Padded("Two port splitter loss", 44) + " 3.50", emptyPrompt, "",
    "There are currently 2  Directional couplers", emptyPrompt, "",
    Padded("DC value", 44) + " 8.00", emptyPrompt, "",
    Padded("Hi-end insertion loss of this DC", 44) + " 1.50", emptyPrompt,
    Padded("Lo-end insertion loss of this DC", 44) + " 0.50", emptyPrompt, "",
    Padded("DC value", 44) + "12.00", emptyPrompt, "",
    Padded("Hi-end insertion loss of this DC", 44) + " 2.00", emptyPrompt,
    Padded("Lo-end insertion loss of this DC", 44) + " 1.00", emptyPrompt, "",
};

// The port version labels are already 43 characters long, so they need no padding to line up with
// the others.
inline const Lines tapRows = {
    "There are currently 1  Taps available", emptyPrompt, "", "",
    Padded("Tap value", 43) + " 17", emptyPrompt, "",
    "Hi-end insertion loss of the 4 port version 1.25", emptyPrompt, "",
    "Lo-end insertion loss of the 4 port version 1.00", emptyPrompt, "",
    "Hi-end insertion loss of the 2 port version 2.75", emptyPrompt, "",
    "Lo-end insertion loss of the 2 port version 2.50", emptyPrompt, "",
    Padded("Default Hi-end Tap port minimum is", 43) + " 12", emptyPrompt, "",
    Padded("Default Lo-end Tap port minimum is", 43) + " 10", emptyPrompt, "",
};

// The # is the entry's position, not its stored number: the modules numbered 3 and 4 show as 1 and
// 2.
inline const Lines bridgerAndModuleRows = {
    Padded("Total Bridger Splitters", 43) + " 1", emptyPrompt, "",
    Padded("Bridger splitter ID.", 43) + "BS-2", emptyPrompt,
    Padded("Hi-end attenuation", 43) + " 3.50", emptyPrompt, "",
    Padded("Lo-end attenuation", 43) + " 7.00", emptyPrompt, "",
    Padded("Total amplifier modules", 43) + " 2", emptyPrompt, "",
    "Amplifier module # 1  IS CURRENTLY     AMP1", emptyPrompt,
    "Amplifier module # 2  IS CURRENTLY     AMP2", emptyPrompt,
};

// Names start in column 39: 16 + 22 characters precede NORTH, 29 + 9 precede FEQ-6. Only the last
// station is followed by a blank row.
inline const Lines stationLevelAndEqRows = {
    Padded("Total Stations available", 43) + " 2", emptyPrompt, "",
    "Station # 1  was" + Blanks(22) + "NORTH", emptyPrompt,
    "Station # 2  was" + Blanks(22) + "SOUTH", emptyPrompt, "",
    Padded("Default hi-end Feeder levels are", 43) + " 48", emptyPrompt, "",
    Padded("Default lo-end Feeder levels are", 43) + " 40", emptyPrompt, "",
    Padded("Default Hi-end Trunk levels are", 43) + " 46", emptyPrompt, "",
    Padded("Default Lo-end Trunk levels are", 43) + " 38", emptyPrompt, "", "",
    "There are 1  Forward EQs for amps.", emptyPrompt, "",
    "Forward Equalizer # 1      is" + Blanks(9) + "FEQ-6", emptyPrompt, "",
    Padded("Hi-end attenuation is", 43) + " 6.00", emptyPrompt, "",
    Padded("Lo-end attenuation is", 43) + " 1.50", emptyPrompt, "", "",
};

// clang-format on

inline const Lines passiveCategory = passiveRows + tapRows;
// 18 + 34 = 52 rows, bridgers first although the record lists them last.
inline const Lines activeCategory = bridgerAndModuleRows + stationLevelAndEqRows;

// The two leading blanks count, since screen rows lose only trailing ones.
inline const std::string savedRow = "  Configuration file saved to Disk. Old file named to *.bak";

}  // namespace vantorel::testing
