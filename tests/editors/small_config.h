#pragma once
// A small configuration for the editor tests: two couplers, one tap, one bridger splitter, two
// amplifier modules, two stations and one forward equalizer.

#include "config/system_config.h"

namespace vantorel::testing {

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
  config.taps[1] = {17, 1.25f, 1, 2.75f, 2.5f};
  config.ampModuleCount = 2;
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
  config.stampLine = "Conf. on 01-02-1990 for MAINLINE";
  return config;
}

}  // namespace vantorel::testing
