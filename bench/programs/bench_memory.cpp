// Peak memory at the first key wait, side by side with the bare ncurses baseline: VmHWM of the
// program (its own high-water mark since its exec) read from /proc while it sits at the mode
// menu, against the baseline's at its key wait. Pairs of runs alternate which goes first; the
// figure is the median of the pairs' ratios.

#include <benchmark/benchmark.h>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

constexpr int pairs = 21;

double BaselinePeak(const std::string& directory) {
  PtyProgram bare({VANTOREL_BASELINE, directory});
  bare.WaitFor(baselineText);
  bare.WaitUntilSleeping();
  double peak = static_cast<double>(bare.PeakResidentKb());
  bare.Type("q");
  bare.Wait();
  return peak;
}

double ProgramPeak(const std::string& directory) {
  PtyProgram program({ProgramPath(), directory});
  program.WaitFor(modeMenuText);
  program.WaitUntilSleeping();
  double peak = static_cast<double>(program.PeakResidentKb());
  program.Type("\x03");
  program.Wait();
  return peak;
}

void BM_PeakMemoryAtModeMenu(benchmark::State& state) {
  ScratchDirectory directory;
  Pairs result;
  for (auto _ : state) {
    result = AlternatedPairs(
        pairs, [&] { return BaselinePeak(directory.path()); },
        [&] { return ProgramPeak(directory.path()); });
  }
  state.counters["pairs"] = pairs;
  state.counters["baseline_hwm_kb"] = Median(result.baseline);
  state.counters["mode_menu_hwm_kb"] = Median(result.subject);
  state.counters["ratio"] = Median(result.ratio);
}
BENCHMARK(BM_PeakMemoryAtModeMenu)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
