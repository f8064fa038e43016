// The plain form as a script runs it: keys from a file, the transcript into a pipe, the time
// from the start of the process to its end, against `cat` writing the same transcript into the
// same kind of pipe (the fixed cost of starting a process and moving the bytes). Two scripts: one
// that chooses the category menu and ends with its input, and a review-all session into the
// save. Pairs of runs alternate which goes first; the figure is the median of the pairs' ratios.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_session_pty.h"

namespace vantorel::bench {
namespace {

constexpr int pairs = 21;

// Runs `argv` in `directory` with standard input from the file `input`, standard output into a
// pipe read to its end and standard error to /dev/null; the time to its end in ms. What it wrote
// goes to `out`.
double TimedRun(const std::vector<std::string>& argv, const std::string& directory,
                const std::string& input, std::string* out = nullptr) {
  // Everything the child needs is made before the fork.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0) std::abort();
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int none = open("/dev/null", O_WRONLY);
    if (chdir(directory.c_str()) != 0 || in < 0 || none < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(none, STDERR_FILENO);
    close(output[0]);
    execv(args[0], args.data());
    _exit(127);
  }
  close(output[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(output[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(output[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const double elapsed = Milliseconds(Clock::now() - started);
  if (out != nullptr) *out = std::move(text);
  return elapsed;
}

void BM_PlainRunOverAPipe(benchmark::State& state, const std::string& keys) {
  ScratchDirectory scratch("");
  const std::string keysFile = scratch.path() + "/keys";
  const std::string transcriptFile = scratch.path() + "/transcript";
  std::ofstream(keysFile) << keys;
  // Each run starts from the example file; a review-all run saves it, which the next one finds.
  const auto programRun = [&](std::string* out) {
    ScratchDirectory directory;
    return TimedRun({ProgramPath()}, directory.path(), keysFile, out);
  };
  std::string transcript;
  programRun(&transcript);
  std::ofstream(transcriptFile) << transcript;
  const auto baselineRun = [&] {
    ScratchDirectory directory;
    return TimedRun({"/bin/cat"}, directory.path(), transcriptFile);
  };
  Pairs result;
  for (auto _ : state) {
    result = AlternatedPairs(pairs, baselineRun, [&] { return programRun(nullptr); });
    state.SetIterationTime(Median(result.subject) / 1000.0);
  }
  state.counters["pairs"] = pairs;
  state.counters["transcript_bytes"] = static_cast<double>(transcript.size());
  state.counters["baseline_ms"] = Median(result.baseline);
  state.counters["run_ms"] = Median(result.subject);
  state.counters["ratio"] = Median(result.ratio);
}
BENCHMARK_CAPTURE(BM_PlainRunOverAPipe, category_menu_to_the_end_of_input, std::string("2\n"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PlainRunOverAPipe, review_all_to_the_save, "1" + std::string(400, '\n'))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
