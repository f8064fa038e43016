// Peak memory of a whole review-all session, against the bare ncurses baseline that only starts,
// draws a line and waits for a key. Two figures each: ru_maxrss from the child's own rusage
// (wait4), the larger of the program's peak and what the child held of the benchmark's pages
// between fork and exec; and VmHWM, the program's own peak since its exec, read at its last
// prompt.

#include <benchmark/benchmark.h>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

void BM_SessionPeakMemory(benchmark::State& state) {
  int prompts = PlainReviewAll(VANTOREL_PROGRAM).prompts;
  long baselineMax = 0, baselineHwm = 0, sessionMax = 0, sessionHwm = 0;
  for (auto _ : state) {
    ScratchDirectory directory;
    rusage usage{};
    {
      PtyProgram bare(VANTOREL_BASELINE, directory.path());
      bare.WaitFor("Baseline ready: press a key");
      baselineHwm = bare.PeakResidentKb();
      bare.Type("q");
      bare.Wait(usage);
      baselineMax = usage.ru_maxrss;
    }
    PtyProgram program(VANTOREL_PROGRAM, directory.path());
    ReviewAllSession(program, prompts, [&] { sessionHwm = program.PeakResidentKb(); });
    if (program.Wait(usage) != 0) state.SkipWithError("the session did not end with a save");
    sessionMax = usage.ru_maxrss;
  }
  state.counters["baseline_maxrss_kb"] = static_cast<double>(baselineMax);
  state.counters["session_maxrss_kb"] = static_cast<double>(sessionMax);
  state.counters["maxrss_ratio"] = static_cast<double>(sessionMax) / baselineMax;
  state.counters["baseline_hwm_kb"] = static_cast<double>(baselineHwm);
  state.counters["session_hwm_kb"] = static_cast<double>(sessionHwm);
  state.counters["hwm_ratio"] = static_cast<double>(sessionHwm) / baselineHwm;
}
BENCHMARK(BM_SessionPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
