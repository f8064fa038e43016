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

#include "config/config_fields.h"
#include "config/config_keys.h"
#include "config/system_config.h"
#include "tests/config/config_test_support.h"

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

// Every list at its capacity, every text of a typical length: its key lines through the field
// table, each entry's numbers taken in turn from the sample.
inline SystemConfig FullConfig() {
  const std::vector<Real>& v = Values();
  std::size_t next = 0;
  SystemConfig c;
  testing::SetKeyLine(c, "systemFile=MAINLINE.SYS");
  testing::SetKeyLine(c, "topEndFrequency=450");
  for (const char* count :
       {"dcCount", "tapCount", "ampModuleCount", "stationCount", "fwdEqCount", "bridgerCount"}) {
    const KeyLookup key = FindKey(count);
    testing::SetKeyLine(
        c, std::string(count) + "=" + std::to_string(key.key->field->counted->capacity));
  }
  // The texts of the entries by their list: "MODULE 3", "STATION 3", "FEQ-3", "BS-3".
  const auto text = [](std::string_view list, std::size_t entry) {
    const std::string number = std::to_string(entry);
    if (list == "ampModules") return "MODULE " + number;
    if (list == "stations") return "STATION " + number;
    if (list == "fwdEqs") return "FEQ-" + number;
    return "BS-" + number;
  };
  ForEachKeyInUse(c, [&](const ConfigKey& key) {
    if (key.list == nullptr) return;  // the record's own fields are set above or stay 0
    const std::string line = KeyName(key) + "=";
    if (HoldsNumber(*key.field)) {
      testing::SetKeyLine(c, line + ShortestNumberText(v[next++ % v.size()]));
    } else {
      testing::SetKeyLine(c, line + text(key.list->name, key.entry));
    }
  });
  testing::SetKeyLine(c, "stampLine=Conf. on 12-20-2026 for MAINLINE.SYS");
  return c;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vantorel::bench
