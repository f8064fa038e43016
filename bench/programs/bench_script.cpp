// Speed of the commands for scripts, each as a ratio against a baseline run alternately in the
// same process: one --set in a directory (the lock, the load, the checks, the stamp and the safe
// save) against the bare write, fsync, rename and directory fsync of the same bytes; and the
// program's --print=json of a file with every list full against cat(1) of that file; and --load
// of that file's JSON against --load of its key lines, checked only (-n) and saved; and one --set
// with the history of saves against one without (VANTOREL_HISTORY=0). Figures are
// medians of alternated pairs; TMPDIR chooses the file system they run on.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_records.h"
#include "bench/bench_session_pty.h"
#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/config_keys.h"
#include "control/options.h"
#include "script/script.h"
#include "storage/file_system.h"

namespace vantorel {
namespace {

using bench::Clock;
using bench::FullConfig;
using bench::ReadAll;
using bench::RunToEnd;

// One --set in process, in ms; each run changes the top end frequency, so that each saves.
double SetOnce(const std::string& directory, int run) {
  const std::string change = "topEndFrequency=" + std::to_string(500 + run % 2);
  const Options options = ParseOptions({"--set", change});
  const auto start = Clock::now();
  PosixFileSystem files(directory);
  ScriptContext context{files,          directory, [] { return Date{12, 20, 2026}; },
                        TextEncoding(), {},        {}};
  const ScriptOutcome outcome = RunScriptCommand(options, context);
  const double elapsed = bench::Milliseconds(Clock::now() - start);
  if (outcome.status != 0) std::abort();
  return elapsed;
}

void OneSet(benchmark::State& state, const std::string& bytes) {
  bench::ScratchDirectory script("");
  bench::ScratchDirectory bare("");
  std::ofstream(script.path() + "/QKT.CNF", std::ios::binary) << bytes;
  SetOnce(script.path(), 1);  // makes the backup, as every save but the first finds it
  const std::string saved = ReadAll(script.path() + "/QKT.CNF");
  bench::BareReplace(bare.path(), saved);
  int run = 0;
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        41,
        [&] {
          const auto start = Clock::now();
          bench::BareReplace(bare.path(), saved);
          return bench::Milliseconds(Clock::now() - start);
        },
        [&] { return SetOnce(script.path(), run++); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  state.counters["file_bytes"] = static_cast<double>(saved.size());
  state.counters["baseline_ms"] = bench::Median(result.baseline);
  state.counters["set_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}
BENCHMARK_CAPTURE(OneSet, example, ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(OneSet, every_list_full, ConfigFileText(FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One --load in process of `document` from the standard input, in ms: with -n (read, checked
// and compared with the file, nothing saved) or saved.
double LoadOnce(const std::string& directory, const std::string& document, bool dryRun) {
  const Options options =
      dryRun ? ParseOptions({"--load", "-", "-n"}) : ParseOptions({"--load", "-"});
  const auto start = Clock::now();
  PosixFileSystem files(directory);
  ScriptContext context{files,
                        directory,
                        [] {
                          return Date{12, 20, 2026};
                        },
                        TextEncoding(),
                        [&document](int&) { return std::optional<std::string>(document); },
                        {}};
  const ScriptOutcome outcome = RunScriptCommand(options, context);
  const double elapsed = bench::Milliseconds(Clock::now() - start);
  if (outcome.status != 0) std::abort();
  return elapsed;
}

// A file with every list full, and the same with every number changed: the two records that the
// loads alternate between, so that each load changes every number (and, unless -n, saves).
std::vector<SystemConfig> FullRecords() {
  SystemConfig changed = FullConfig();
  ForEachKeyInUse(changed, [&](const ConfigKey& key) {
    if (key.field->kind == FieldKind::number) NumberAt(changed, key) = -NumberOf(changed, key) + 1;
  });
  return {FullConfig(), changed};
}

std::string KeyLinesText(const SystemConfig& config) {
  std::string text;
  for (const std::string& line : KeyLines(config, TextEncoding())) text += line + "\n";
  return text;
}

// --load of a full file's JSON against --load of its key lines, each in a directory of its own.
void LoadJsonAgainstKeyLines(benchmark::State& state, bool dryRun) {
  const std::vector<SystemConfig> records = FullRecords();
  bench::ScratchDirectory keysDirectory("");
  bench::ScratchDirectory jsonDirectory("");
  for (const bench::ScratchDirectory* directory : {&keysDirectory, &jsonDirectory}) {
    std::ofstream(directory->path() + "/QKT.CNF", std::ios::binary) << ConfigFileText(records[0]);
  }
  const std::string keys[] = {KeyLinesText(records[0]), KeyLinesText(records[1])};
  const std::string json[] = {ConfigJson(records[0]), ConfigJson(records[1])};
  // Each saved load puts the other record in place; a dry run always compares the second with
  // the first.
  int keysRun = 0;
  int jsonRun = 0;
  const auto next = [dryRun](int& run) { return dryRun ? 1 : ++run % 2; };
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        41, [&] { return LoadOnce(keysDirectory.path(), keys[next(keysRun)], dryRun); },
        [&] { return LoadOnce(jsonDirectory.path(), json[next(jsonRun)], dryRun); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  state.counters["keys_bytes"] = static_cast<double>(keys[0].size());
  state.counters["json_bytes"] = static_cast<double>(json[0].size());
  state.counters["keys_ms"] = bench::Median(result.baseline);
  state.counters["json_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}
BENCHMARK_CAPTURE(LoadJsonAgainstKeyLines, checked_not_saved, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(LoadJsonAgainstKeyLines, saved, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One --set with the history of saves (the newest 50 versions kept, as by default) against one
// with VANTOREL_HISTORY=0, each in a directory of its own, alternated in one run: in process,
// where the history's file steps stand beside the save's alone, and as the program runs. The
// history's directory holds its 50 versions from the start, so that each save also prunes one.
void SetWithHistory(benchmark::State& state, const std::string& bytes, bool inProcess) {
  bench::ScratchDirectory kept("");
  bench::ScratchDirectory none("");
  for (const bench::ScratchDirectory* directory : {&kept, &none}) {
    std::ofstream(directory->path() + "/QKT.CNF", std::ios::binary) << bytes;
  }
  const auto set = [inProcess](const std::string& directory, bool history, int run) {
    if (history) {
      ::unsetenv("VANTOREL_HISTORY");
    } else {
      ::setenv("VANTOREL_HISTORY", "0", 1);
    }
    if (inProcess) return SetOnce(directory, run);
    return RunToEnd({bench::ProgramPath(), "-C", directory, "--set",
                     "topEndFrequency=" + std::to_string(500 + run % 2)});
  };
  int keptRun = 0;
  int noneRun = 0;
  for (int i = 0; i < 60; ++i) set(kept.path(), true, keptRun++);
  set(none.path(), false, noneRun++);
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        41, [&] { return set(none.path(), false, noneRun++); },
        [&] { return set(kept.path(), true, keptRun++); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  ::unsetenv("VANTOREL_HISTORY");
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["without_ms"] = bench::Median(result.baseline);
  state.counters["with_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}
BENCHMARK_CAPTURE(SetWithHistory, program_example, ReadAll(VANTOREL_EXAMPLE_CONFIG), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetWithHistory, program_every_list_full, ConfigFileText(FullConfig()), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetWithHistory, in_process_example, ReadAll(VANTOREL_EXAMPLE_CONFIG), true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrintJsonAgainstCat(benchmark::State& state) {
  bench::ScratchDirectory directory("");
  const std::string file = directory.path() + "/QKT.CNF";
  std::ofstream(file, std::ios::binary) << ConfigFileText(FullConfig());
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        41,
        [&] {
          return RunToEnd({"cat", file});
        },
        [&] {
          return RunToEnd({bench::ProgramPath(), "-C", directory.path(), "--print=json"});
        });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  state.counters["cat_ms"] = bench::Median(result.baseline);
  state.counters["json_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}
BENCHMARK(PrintJsonAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantorel

BENCHMARK_MAIN();
