#pragma once
// The records and files the benchmarks share: a sample of numbers (half of them any finite bit
// pattern, half typical settings), a configuration with every list full, and a file read whole.

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/system_config.h"

namespace vantorel::bench {

inline std::vector<Real> SampleValues() {
  std::mt19937 random(1991);
  std::vector<Real> values;
  while (values.size() < 1000) {
    const Real value = values.size() % 2 == 0
                           ? std::bit_cast<Real>(static_cast<std::uint32_t>(random()))
                           : static_cast<Real>(random() % 10000) / 100;  // typical settings
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

inline const std::vector<Real>& Values() {
  static const std::vector<Real> values = SampleValues();
  return values;
}

// Every list at its capacity, every text of a typical length.
inline SystemConfig FullConfig() {
  const std::vector<Real>& v = Values();
  std::size_t next = 0;
  const auto number = [&] { return v[next++ % v.size()]; };
  SystemConfig c;
  c.systemFile = "MAINLINE.SYS";
  c.topEndFrequency = 450;
  c.dcCount = static_cast<Real>(c.dcs.capacity);
  for (std::size_t i = 1; i <= c.dcs.capacity; ++i) c.dcs[i] = {number(), number(), number()};
  c.tapCount = static_cast<Real>(c.taps.capacity);
  for (std::size_t i = 1; i <= c.taps.capacity; ++i) {
    c.taps[i] = {number(), number(), number(), number(), number()};
  }
  c.ampModuleCount = static_cast<Real>(c.ampModules.capacity);
  for (std::size_t i = 1; i <= c.ampModules.capacity; ++i) {
    c.ampModules[i] = {"MODULE " + std::to_string(i), number()};
  }
  c.stationCount = static_cast<Real>(c.stations.capacity);
  for (std::size_t i = 1; i <= c.stations.capacity; ++i) {
    c.stations[i].name = "STATION " + std::to_string(i);
  }
  c.fwdEqCount = static_cast<Real>(c.fwdEqs.capacity);
  for (std::size_t i = 1; i <= c.fwdEqs.capacity; ++i) {
    c.fwdEqs[i] = {"FEQ-" + std::to_string(i), number(), number()};
  }
  c.bridgerCount = static_cast<Real>(c.bridgers.capacity);
  for (std::size_t i = 1; i <= c.bridgers.capacity; ++i) {
    c.bridgers[i] = {"BS-" + std::to_string(i), number(), number()};
  }
  c.stampLine = "Conf. on 12-20-2026 for MAINLINE.SYS";
  return c;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vantorel::bench
