// The terminal bytes of a whole review-all session over the example file, keys typed as each
// prompt appears, per character a person sees: the denominator counts the non-blank characters
// the session displays (its plain transcript without blanks and line ends), so that blanks the
// terminal never has to draw and line ends make no part of it. Under three terminal descriptions;
// also the write calls the program makes to its terminal in the session (counted under ptrace in
// a run of its own) and the bytes of the bare ncurses baseline, the fixed cost of taking a
// terminal and giving it back. The byte counts do not depend on timing: the median of a few runs
// only guards against a run that differs.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

constexpr int runs = 3;

std::size_t BaselineBytes(const std::string& term, const std::string& directory) {
  PtyProgram bare({VANTOREL_BASELINE, directory, term});
  bare.WaitFor(baselineText);
  bare.Type("q");
  bare.Wait();
  return bare.output().size();
}

void BM_ReviewAllSessionBytes(benchmark::State& state, const std::string& term) {
  const Transcript plain = PlainReviewAll(ProgramPath());
  const double shown = static_cast<double>(plain.NonBlank());
  std::vector<double> bytes;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int run = 0; run < runs; ++run) {
      ScratchDirectory directory;
      PtyProgram program({ProgramPath(), directory.path(), term});
      ReviewAllSession(program, plain.prompts);
      if (program.Wait() != 0) state.SkipWithError("the session did not end with a save");
      bytes.push_back(static_cast<double>(program.output().size()));
      ratios.push_back(bytes.back() / shown);
    }
  }
  double writes = -1;  // where this machine does not allow ptrace
  {
    ScratchDirectory directory;
    PtyProgram program({ProgramPath(), directory.path(), term, true});
    if (program.traced()) {
      ReviewAllSession(program, plain.prompts);
      if (program.Wait() == 0) writes = static_cast<double>(program.terminalWrites());
    }
  }
  ScratchDirectory directory;
  state.counters["prompts"] = plain.prompts;
  state.counters["terminal_bytes"] = Median(bytes);
  state.counters["nonblank_shown"] = shown;
  state.counters["bytes_per_shown"] = Median(ratios);
  state.counters["write_calls"] = writes;
  state.counters["baseline_bytes"] = static_cast<double>(BaselineBytes(term, directory.path()));
}
BENCHMARK_CAPTURE(BM_ReviewAllSessionBytes, xterm_256color, std::string("xterm-256color"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ReviewAllSessionBytes, screen, std::string("screen"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ReviewAllSessionBytes, vt100, std::string("vt100"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
