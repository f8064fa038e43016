// Speed of the configuration file: the number conversions against the bare standard conversions
// they are built on (the counter "ratio" is their time over the baseline's, measured in the same
// iterations), and loading and writing a configuration with every list full.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/number_text.h"

namespace vantorel {
namespace {

// The fixed seed gives the same 1000 numbers in every run, so timings of different builds are
// taken over the same work.
std::vector<Real> SampleValues() {
  std::mt19937 random(1991);
  std::vector<Real> values;
  while (values.size() < 1000) {
    // Even slots take a raw 32-bit pattern, which reaches very large, tiny and negative values;
    // odd slots take 0 to 99.99 in hundredths, so a draw of 4525 becomes 45.25.
    const Real value = values.size() % 2 == 0
                           ? std::bit_cast<Real>(static_cast<std::uint32_t>(random()))
                           : static_cast<Real>(random() % 10000) / 100;  // typical settings
    // A pattern that is an infinity or a NaN is dropped without growing the vector, so the same
    // even slot is drawn again and the halves stay at exactly 500 each.
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

const std::vector<Real>& Values() {
  static const std::vector<Real> values = SampleValues();
  return values;
}

// One text for each entry of Values(), in the same order, so the item count in Compare holds for
// the parsing benchmark too.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> result;
    for (Real value : Values()) result.push_back(NumberText(value));
    return result;
  }();
  return texts;
}

// Times `subject` and `baseline` in every iteration; the iteration time is the subject's.
template <typename Subject, typename Baseline>
void Compare(benchmark::State& state, Subject subject, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double> subjectTime{0};
  std::chrono::duration<double> baselineTime{0};
  for (auto _ : state) {
    const auto start = Clock::now();
    subject();
    // One clock reading ends the subject's span and starts the baseline's. Running the two back to
    // back spreads slow changes in machine speed over both.
    const auto middle = Clock::now();
    baseline();
    const auto end = Clock::now();
    subjectTime += middle - start;
    baselineTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  // Totals over all iterations are divided, not per-iteration ratios averaged: 3 ms against 2 ms
  // gives 1.5, and above 1 the subject is the slower.
  state.counters["ratio"] = subjectTime / baselineTime;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Values().size()));
}

void NumberTextVsToChars(benchmark::State& state) {
  Compare(
      state,
      [] {
        for (Real value : Values()) benchmark::DoNotOptimize(NumberText(value));
      },
      [] {
        // 15 decimals make 16 significant digits; with sign, point and a two-digit exponent that
        // is at most 22 characters, so 32 are enough.
        char buffer[32];
        for (Real value : Values()) {
          const auto result =
              std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                            std::chars_format::scientific, 15);
          benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
      });
}
// Without manual time the library would report its own clock, which also covers the baseline's
// half of each iteration.
BENCHMARK(NumberTextVsToChars)->UseManualTime();

void ParseNumberVsFromChars(benchmark::State& state) {
  Compare(
      state,
      [] {
        for (const std::string& text : Texts()) benchmark::DoNotOptimize(ParseNumber(text));
      },
      [] {
        for (const std::string& text : Texts()) {
          double value = 0;
          std::from_chars(text.data(), text.data() + text.size(), value);
          benchmark::DoNotOptimize(value);
        }
      });
}
BENCHMARK(ParseNumberVsFromChars)->UseManualTime();

// Every list at its capacity, every text of a typical length.
SystemConfig FullConfig() {
  const std::vector<Real>& v = Values();
  std::size_t next = 0;
  // Walks the sample in order and wraps at its end. Braced lists evaluate left to right, so the
  // first DC entry gets v[0] to v[2], the second v[3] to v[5], and each call builds the same
  // record.
  const auto number = [&] { return v[next++ % v.size()]; };
  SystemConfig c;
  c.systemFile = "MAINLINE.SYS";
  c.topEndFrequency = 450;
  c.dcCount = static_cast<Real>(c.dcs.capacity);
  // Entries are numbered from 1, so the loop runs up to and including the capacity.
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

void LoadFullConfig(benchmark::State& state) {
  // Built before the loop, so that only loading is timed.
  const std::string bytes = ConfigFileText(FullConfig());
  for (auto _ : state) benchmark::DoNotOptimize(LoadConfigFromBytes(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(LoadFullConfig);

void WriteFullConfig(benchmark::State& state) {
  const SystemConfig config = FullConfig();
  std::int64_t size = 0;
  for (auto _ : state) {
    const std::string text = ConfigFileText(config);
    // The configuration does not change, so the last pass's length stands for every pass in the
    // byte count below.
    size = static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(WriteFullConfig);

}  // namespace
}  // namespace vantorel

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
