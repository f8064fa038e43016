// Speed of the configuration file: the number conversions against the bare standard conversions
// and against the same conversions through the C library
// (bench/baselines/c_library_number_conversions.h; the counter "ratio" is their time over the
// baseline's, measured in the same iterations, and "speedup" the C library's time over theirs);
// loading and writing a configuration with every list full in memory; and a load and a save on
// the disk, of the example file and of a file with every list full, against the least a safe
// replacement of the same bytes does: write, fsync, rename, fsync of the directory. The disk
// figures are medians of alternated pairs; TMPDIR chooses the file system they run on.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/baselines/c_library_number_conversions.h"
#include "bench/bench_records.h"
#include "bench/bench_session_pty.h"
#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/number_text.h"
#include "console/console.h"
#include "editors/dialogue.h"
#include "editors/save_config.h"
#include "storage/file_system.h"

namespace vantorel {
namespace {

using bench::FullConfig;
using bench::ReadAll;
using bench::Values;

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
    const auto middle = Clock::now();
    baseline();
    const auto end = Clock::now();
    subjectTime += middle - start;
    baselineTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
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
        char buffer[32];
        for (Real value : Values()) {
          const auto result =
              std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                            std::chars_format::scientific, 15);
          benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
      });
}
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

// The program's conversions against the same conversions through the C library (printf, strtod
// and strtof): "speedup" is the C library's time over the program's.
template <typename Subject, typename Baseline>
void CompareWithCLibrary(benchmark::State& state, Subject subject, Baseline baseline) {
  Compare(state, subject, baseline);
  state.counters["speedup"] = 1 / state.counters["ratio"];
}

void NumberTextVsCLibrary(benchmark::State& state) {
  CompareWithCLibrary(
      state,
      [] {
        for (Real value : Values()) benchmark::DoNotOptimize(NumberText(value));
      },
      [] {
        for (Real value : Values()) benchmark::DoNotOptimize(bench::clib::NumberText(value));
      });
}
BENCHMARK(NumberTextVsCLibrary)->UseManualTime();

void ParseNumberVsCLibrary(benchmark::State& state) {
  CompareWithCLibrary(
      state,
      [] {
        for (const std::string& text : Texts()) benchmark::DoNotOptimize(ParseNumber(text));
      },
      [] {
        for (const std::string& text : Texts()) {
          benchmark::DoNotOptimize(bench::clib::ScanNumber(text).value);
        }
      });
}
BENCHMARK(ParseNumberVsCLibrary)->UseManualTime();

void ShortestNumberTextVsCLibrary(benchmark::State& state) {
  CompareWithCLibrary(
      state,
      [] {
        for (Real value : Values()) benchmark::DoNotOptimize(ShortestNumberText(value));
      },
      [] {
        for (Real value : Values()) {
          benchmark::DoNotOptimize(bench::clib::ShortestNumberText(value));
        }
      });
}
BENCHMARK(ShortestNumberTextVsCLibrary)->UseManualTime();

void LoadFullConfig(benchmark::State& state) {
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
    size = static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(WriteFullConfig);

// A terminal that shows nothing: the save's confirmation goes nowhere.
class NoTerminal final : public Terminal {
 public:
  void Show(const Screen&) override {}
  Key WaitKey() override { throw InputEnded{}; }
  void CheckInterrupts() override {}
  void Pause(std::chrono::milliseconds) override {}
  void Finish(const Screen&, const std::vector<std::string>&) override {}
};

// The load of a run and its save (the backup already made by an earlier save, as at every save
// but the first), in ms.
double LoadAndSaveOnce(const std::string& directory) {
  const auto start = std::chrono::steady_clock::now();
  NoTerminal terminal;
  Console console(terminal);
  PosixFileSystem files(directory);
  Dialogue dialogue{console, files, [] { return Date{12, 20, 2026}; }, {}};
  dialogue.config = LoadConfig(files);
  SaveConfig(dialogue);
  return bench::Milliseconds(std::chrono::steady_clock::now() - start);
}

void LoadAndSave(benchmark::State& state, const std::string& bytes) {
  bench::ScratchDirectory program("");
  bench::ScratchDirectory bare("");
  std::ofstream(program.path() + "/QKT.CNF", std::ios::binary) << bytes;
  LoadAndSaveOnce(program.path());  // makes the backup and the file as the save writes it
  const std::string saved = ReadAll(program.path() + "/QKT.CNF");
  bench::BareReplace(bare.path(), saved);
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        25,
        [&] {
          const auto start = std::chrono::steady_clock::now();
          bench::BareReplace(bare.path(), saved);
          return bench::Milliseconds(std::chrono::steady_clock::now() - start);
        },
        [&] { return LoadAndSaveOnce(program.path()); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  state.counters["file_bytes"] = static_cast<double>(saved.size());
  state.counters["baseline_ms"] = bench::Median(result.baseline);
  state.counters["load_save_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}
BENCHMARK_CAPTURE(LoadAndSave, example, ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(LoadAndSave, every_list_full, ConfigFileText(FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vantorel

BENCHMARK_MAIN();
