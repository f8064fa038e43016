/*
 * Pairs a filled record with the exact rows that the editors show for it, so that a test can
 * answer every prompt with Enter and compare the output as text. The rows are literals and are not
 * computed from the record, so a value changed in SmallConfig has to be changed in its row too. An
 * empty string stands for a blank row and counts in the comparison. The row lists of single
 * screens are joined with operator+ into those of whole categories.
 */
#pragma once
// A small configuration for the editor tests: two couplers, one tap, one bridger splitter, two
// amplifier modules, two stations and one forward equalizer; and the rows its editors write when
// every answer is empty.

#include <string>
#include <vector>

#include "config/system_config.h"
#include "tests/editors/editor_session.h"

namespace vantorel::testing {

// The fractions are halves and quarters, which a float holds exactly, so two decimals print
// without rounding. The four channel 2 attenuations all differ, and a row that showed the wrong
// one would not match.
inline SystemConfig SmallConfig() {
  SystemConfig config;
  config.systemFile = "MAINLINE";
  config.topEndFrequency = 55;
  config.atten500FusedCh2 = 1.5f;
  config.atten500P3Ch2 = 1.75f;
  config.atten750FusedCh2 = 1.25f;
  config.atten750P3Ch2 = 2.25f;
  config.inlineEqHiAtten = 0.5f;
  config.inlineEqLoAtten = 0.25f;
  config.twoPortSplitterLoss = 3.5f;
  config.dcCount = 2;
  config.dcs[1] = {8, 1.5f, 0.5f};
  config.dcs[2] = {12, 2, 1};
  config.tapCount = 1;
  // In the order of the rows: the tap value, then the Hi-end and Lo-end losses of the 4 port
  // version, then those of the 2 port version.
  config.taps[1] = {17, 1.25f, 1, 2.75f, 2.5f};
  config.ampModuleCount = 2;
  // The numbers 3 and 4 appear in none of the rows below, which show only the names of the
  // modules.
  config.ampModules[1] = {"AMP1", 3};
  config.ampModules[2] = {"AMP2", 4};
  config.stationCount = 2;
  config.stations[1] = {"NORTH"};
  config.stations[2] = {"SOUTH"};
  config.feederLevelHi = 48;
  config.feederLevelLo = 40;
  config.trunkLevelHi = 46;
  config.trunkLevelLo = 38;
  config.tapPortMinHi = 12;
  config.tapPortMinLo = 10;
  config.fwdEqCount = 1;
  config.fwdEqs[1] = {"FEQ-6", 6, 1.5f};
  config.bridgerCount = 1;
  config.bridgers[1] = {"BS-2", 3.5f, 7};
  // Dated 1990, while the sessions save with a date in 1991, so a new stamp can't be mistaken for
  // this one.
  config.stampLine = "Conf. on 01-02-1990 for MAINLINE";
  return config;
}

using Lines = std::vector<std::string>;

// Lines is only another name for a std::vector, so argument-dependent lookup searches std and not
// this namespace. Code outside vantorel::testing has to bring the operator in with a
// using-declaration.
inline Lines operator+(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Has to stay above the row lists, which copy it while they are initialized.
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

// Numbers are filled to five characters, hence " 8.00" but "12.00". Within a coupler no blank row
// separates the Hi-end prompt from the Lo-end label.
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

// Two blank rows follow the count, and the losses stand one blank after their label, without the
// filling used for the couplers.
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

// Ends on a prompt without a blank row, so the station total follows it directly in
// activeCategory.
inline const Lines bridgerAndModuleRows = {
    Padded("Total Bridger Splitters", 43) + " 1", emptyPrompt, "",
    Padded("Bridger splitter ID.", 43) + "BS-2", emptyPrompt,
    Padded("Hi-end attenuation", 43) + " 3.50", emptyPrompt, "",
    Padded("Lo-end attenuation", 43) + " 7.00", emptyPrompt, "",
    Padded("Total amplifier modules", 43) + " 2", emptyPrompt, "",
    "Amplifier module # 1  IS CURRENTLY     AMP1", emptyPrompt,
    "Amplifier module # 2  IS CURRENTLY     AMP2", emptyPrompt,
};

// Both kinds of names start at column 39: 16 characters and 22 blanks for a station, 29 and 9 for
// an equalizer.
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
// The order of the operands is the order on the screen. Both lists must be defined above this
// line, since they are copied when it is initialized.
inline const Lines activeCategory = bridgerAndModuleRows + stationLevelAndEqRows;

// The same text as the confirmation in save_config_test.cpp, so the two have to change together.
inline const std::string savedRow = "  Configuration file saved to Disk. Old file named to *.bak";

}  // namespace vantorel::testing
