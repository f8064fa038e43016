// Start-up on a pseudo-terminal, side by side with the bare ncurses baseline: the time to the
// title screen, against the baseline's time to its one line; and the time from the end of the
// title pause (the title shown plus the pause) to the mode menu, which is the load and the first
// menu. The pause itself is the program's fixed wait and is left out.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_session_pty.h"
#include "control/startup.h"

namespace vantorel::bench {
namespace {

constexpr const char* baselineLine = "Baseline ready: press a key";
constexpr const char* lastTitleLine = "of Creating it or ending the utility.";

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_StartupToModeMenu(benchmark::State& state) {
  double baseline = 0;
  double title = 0;
  double afterPause = 0;
  rusage usage{};
  for (auto _ : state) {
    ScratchDirectory directory;
    {
      PtyProgram bare(VANTOREL_BASELINE, directory.path());
      baseline += Milliseconds(bare.WaitFor(baselineLine) - bare.started());
      bare.Type("q");
      bare.Wait(usage);
    }
    PtyProgram program(VANTOREL_PROGRAM, directory.path());
    Clock::time_point titleShown = program.WaitFor(lastTitleLine);
    Clock::time_point menuShown = program.WaitFor(modeMenuText);
    title += Milliseconds(titleShown - program.started());
    double loadAndMenu = Milliseconds(menuShown - titleShown - titlePause);
    afterPause += loadAndMenu;
    state.SetIterationTime(
        Milliseconds(titleShown - program.started() + menuShown - titleShown - titlePause) /
        1000.0);
    program.Type("\x03");  // Ctrl+C: the run ends without a save
    program.Wait(usage);
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["baseline_ms"] = baseline / runs;
  state.counters["title_ms"] = title / runs;
  state.counters["menu_after_pause_ms"] = afterPause / runs;
  state.counters["title_over_baseline"] = title / baseline;
  state.counters["startup_over_baseline"] = (title + afterPause) / baseline;
}
BENCHMARK(BM_StartupToModeMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
