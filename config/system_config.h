#pragma once
// The one record of every setting that the configuration file holds.

#include <array>
#include <cstddef>
#include <string>

namespace vantorel {

// Every configuration number, the list counts included: a single-precision value.
using Real = float;

// A fixed-capacity list numbered from 1, as the file and the screens number it.
// Entries above the count in use keep their contents; nothing here knows the count.
template <typename Entry, std::size_t Capacity>
class EntryList {
 public:
  static constexpr std::size_t capacity = Capacity;

  Entry& operator[](std::size_t number) { return entries_.at(number - 1); }
  const Entry& operator[](std::size_t number) const { return entries_.at(number - 1); }

  bool operator==(const EntryList&) const = default;

 private:
  std::array<Entry, Capacity> entries_{};
};

// How many entries a count puts in use: every whole i with 1 <= i <= count, never more than the
// list holds. A fractional count uses its whole part; a count below 1 uses none.
inline std::size_t EntriesInUse(Real count, std::size_t capacity) {
  if (!(count >= 1)) return 0;  // also false for NaN
  if (count >= static_cast<Real>(capacity)) return capacity;
  return static_cast<std::size_t>(count);  // the whole part: the count is positive
}

struct DirectionalCoupler {
  Real value = 0;
  Real hiLoss = 0;
  Real loLoss = 0;
  bool operator==(const DirectionalCoupler&) const = default;
};

struct Tap {
  Real value = 0;
  Real hiLoss4Port = 0;
  Real loLoss4Port = 0;
  Real hiLoss2Port = 0;
  Real loLoss2Port = 0;
  bool operator==(const Tap&) const = default;
};

struct AmplifierModule {
  std::string name;
  Real number = 0;  // kept with the module: loaded and saved, never shown or changed
  bool operator==(const AmplifierModule&) const = default;
};

struct Station {
  std::string name;
  bool operator==(const Station&) const = default;
};

struct ForwardEqualizer {
  std::string name;
  Real hiAtten = 0;
  Real loAtten = 0;
  bool operator==(const ForwardEqualizer&) const = default;
};

struct BridgerSplitter {
  std::string id;
  Real hiAtten = 0;
  Real loAtten = 0;
  bool operator==(const BridgerSplitter&) const = default;
};

inline constexpr std::size_t listCapacity = 10;
inline constexpr std::size_t tapCapacity = 12;

// The fields stand in file order; the editors show them in another order.
struct SystemConfig {
  std::string systemFile;
  Real topEndFrequency = 0;
  Real atten500FusedCh2 = 0;
  Real atten500P3Ch2 = 0;
  Real atten750FusedCh2 = 0;
  Real atten750P3Ch2 = 0;
  Real inlineEqHiAtten = 0;
  Real inlineEqLoAtten = 0;
  Real twoPortSplitterLoss = 0;
  Real dcCount = 0;
  EntryList<DirectionalCoupler, listCapacity> dcs;
  Real tapCount = 0;
  EntryList<Tap, tapCapacity> taps;
  Real ampModuleCount = 0;
  EntryList<AmplifierModule, listCapacity> ampModules;
  Real stationCount = 0;
  EntryList<Station, listCapacity> stations;
  Real feederLevelHi = 0;
  Real feederLevelLo = 0;
  Real trunkLevelHi = 0;
  Real trunkLevelLo = 0;
  Real tapPortMinHi = 0;
  Real tapPortMinLo = 0;
  Real fwdEqCount = 0;
  EntryList<ForwardEqualizer, listCapacity> fwdEqs;
  Real bridgerCount = 0;
  EntryList<BridgerSplitter, listCapacity> bridgers;
  std::string stampLine;

  bool operator==(const SystemConfig&) const = default;
};

}  // namespace vantorel
