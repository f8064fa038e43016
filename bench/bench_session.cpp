// The bytes written to the terminal for a whole review-all session over the example file, keys
// typed as each prompt appears, against the characters the session displays: the size of the
// plain transcript of the same session, which is every line shown and nothing else. The bare
// ncurses baseline gives the fixed cost of taking and giving back a terminal.

#include <benchmark/benchmark.h>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

void BM_ReviewAllSessionBytes(benchmark::State& state) {
  Transcript plain = PlainReviewAll(VANTOREL_PROGRAM);
  std::size_t bytes = 0;
  std::size_t baselineBytes = 0;
  rusage usage{};
  for (auto _ : state) {
    ScratchDirectory directory;
    {
      PtyProgram bare(VANTOREL_BASELINE, directory.path());
      bare.WaitFor("Baseline ready: press a key");
      bare.Type("q");
      bare.Wait(usage);
      baselineBytes = bare.output().size();
    }
    PtyProgram program(VANTOREL_PROGRAM, directory.path());
    ReviewAllSession(program, plain.prompts, [] {});
    if (program.Wait(usage) != 0) state.SkipWithError("the session did not end with a save");
    bytes = program.output().size();
  }
  state.counters["prompts"] = plain.prompts;
  state.counters["terminal_bytes"] = static_cast<double>(bytes);
  state.counters["characters_displayed"] = static_cast<double>(plain.text.size());
  state.counters["bytes_per_character"] = static_cast<double>(bytes) / plain.text.size();
  state.counters["baseline_bytes"] = static_cast<double>(baselineBytes);
}
BENCHMARK(BM_ReviewAllSessionBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
