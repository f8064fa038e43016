// Start-up on a pseudo-terminal, side by side with the bare ncurses baseline: the time from the
// start of the process to its first full screen, the title screen with all four of its lines,
// against the baseline's time to its one line. Pairs of runs alternate which goes first; the
// figure is the median of the pairs' ratios.

#include <benchmark/benchmark.h>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

constexpr int pairs = 41;

// One run of the bare program to its line, in ms.
double BaselineStart(const std::string& directory) {
  PtyProgram bare({VANTOREL_BASELINE, directory});
  double shown = Milliseconds(bare.WaitFor(baselineText) - bare.started());
  bare.Type("q");
  bare.Wait();
  return shown;
}

// One run of the program to its fully drawn title screen, in ms; the run is then killed (it
// would otherwise stand through the title pause), which changes nothing in the directory.
double ProgramStart(const std::string& directory) {
  PtyProgram program({ProgramPath(), directory});
  return Milliseconds(program.WaitForAll(titleTexts) - program.started());
}

void BM_StartupToTitleScreen(benchmark::State& state) {
  ScratchDirectory directory;
  Pairs result;
  for (auto _ : state) {
    result = AlternatedPairs(
        pairs, [&] { return BaselineStart(directory.path()); },
        [&] { return ProgramStart(directory.path()); });
    state.SetIterationTime(Median(result.subject) / 1000.0);
  }
  state.counters["pairs"] = pairs;
  state.counters["baseline_ms"] = Median(result.baseline);
  state.counters["title_ms"] = Median(result.subject);
  state.counters["ratio"] = Median(result.ratio);
}
BENCHMARK(BM_StartupToTitleScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
