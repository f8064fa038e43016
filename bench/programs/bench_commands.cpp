// The commands for scripts as whole programs against their floors, each pair of runs alternated
// in one process and the median of the ratios taken:
//   --set of one value against the bare safe save of the same bytes (safe_save_baseline), on the
//     disk file system of TMPDIR and on tmpfs (/dev/shm);
//   --get of one value against cat(1) of the file;
//   --print=json of a file with every list full against cat(1) of its JSON;
//   --version against true(1).
// VANTOREL_BENCH_PROGRAM=path measures another build; VANTOREL_BENCH_PAIRS the pairs (101).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_records.h"
#include "bench/bench_session_pty.h"
#include "config/config_file.h"
#include "script/script.h"

extern char** environ;

namespace vantorel {
namespace {

using bench::Clock;

int PairCount() {
  const char* pairs = std::getenv("VANTOREL_BENCH_PAIRS");
  return pairs != nullptr && std::atoi(pairs) > 0 ? std::atoi(pairs) : 101;
}

// A program run to its end in `directory`, its standard output to /dev/null, in ms.
double RunToEnd(const std::vector<std::string>& arguments, const std::string& directory = ".") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string here = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  waitpid(child, &status, 0);
  const double elapsed = bench::Milliseconds(Clock::now() - start);
  std::filesystem::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return elapsed;
}

// A scratch directory under `parent`.
class Scratch {
 public:
  explicit Scratch(const std::string& parent) {
    std::string pattern = parent + "/vantorel-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

void Report(benchmark::State& state, const bench::Pairs& result, const char* baseline) {
  state.counters[std::string(baseline) + "_ms"] = bench::Median(result.baseline);
  state.counters["program_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}

// One --set that saves (the value alternates) against the bare safe save of the saved bytes.
void SetAgainstBareSave(benchmark::State& state, const std::string& parent,
                        const std::string& bytes) {
  if (!std::filesystem::is_directory(parent)) {
    state.SkipWithError((parent + " is not a directory here").c_str());
    return;
  }
  Scratch subject(parent);
  Scratch bare(parent);
  subject.Write("QKT.CNF", bytes);
  const std::string program = bench::ProgramPath();
  RunToEnd({program, "--set", "topEndFrequency=501"}, subject.path());  // the first backup
  bare.Write("source", bench::ReadAll(subject.path() + "/QKT.CNF"));
  int run = 0;
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        PairCount(),
        [&] {
          return RunToEnd({VANTOREL_SAFE_SAVE, bare.path(), bare.path() + "/source"});
        },
        [&] {
          const std::string change = "topEndFrequency=" + std::to_string(500 + run++ % 2);
          return RunToEnd({program, "--set", change}, subject.path());
        });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  Report(state, result, "bare_save");
}
BENCHMARK_CAPTURE(SetAgainstBareSave, disk_example, std::filesystem::temp_directory_path(),
                  bench::ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, disk_every_list_full, std::filesystem::temp_directory_path(),
                  ConfigFileText(bench::FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, tmpfs_example, std::string("/dev/shm"),
                  bench::ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, tmpfs_every_list_full, std::string("/dev/shm"),
                  ConfigFileText(bench::FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A program against its baseline, both run to their end in a scratch directory that holds the
// example as QKT.CNF and a full file's JSON as full.json (and the full file as full.cnf).
void Against(benchmark::State& state, const std::vector<std::string>& baseline,
             const std::vector<std::string>& arguments, const char* baselineName) {
  Scratch directory(std::filesystem::temp_directory_path());
  directory.Write("QKT.CNF", bench::ReadAll(VANTOREL_EXAMPLE_CONFIG));
  directory.Write("full.cnf", ConfigFileText(bench::FullConfig()));
  directory.Write("full.json", ConfigJson(bench::FullConfig()));
  std::vector<std::string> subject{bench::ProgramPath()};
  subject.insert(subject.end(), arguments.begin(), arguments.end());
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        PairCount(), [&] { return RunToEnd(baseline, directory.path()); },
        [&] { return RunToEnd(subject, directory.path()); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  Report(state, result, baselineName);
}
BENCHMARK_CAPTURE(Against, get_vs_cat, std::vector<std::string>{"cat", "QKT.CNF"},
                  std::vector<std::string>{"--get", "topEndFrequency"}, "cat")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Against, print_json_vs_cat, std::vector<std::string>{"cat", "full.json"},
                  std::vector<std::string>{"--print=json", "-f", "full.cnf"}, "cat")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Against, version_vs_true, std::vector<std::string>{"true"},
                  std::vector<std::string>{"--version"}, "true")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vantorel

BENCHMARK_MAIN();
