// The commands for scripts as whole programs against their floors, each pair of runs alternated
// in one process and the median of the ratios taken:
//   --set of one value against the bare safe save of the same bytes (safe_save_baseline), on ext4
//     and on tmpfs, for the example and a file with every list full;
//   --load of 10, 100 and 1,000 key lines into a full file, on ext4, against the same bare save;
//   --get of one value against cat(1) of the file;
//   --print=json of a file with every list full against cat(1) of its JSON;
//   --version against true(1).
// ext4 is the file system of TMPDIR where it is one, tmpfs /dev/shm; otherwise, as root, one
// mounted in a temporary directory of the benchmark's own (a loop-mounted image made by mkfs.ext4,
// a tmpfs), and where neither can be had the benchmark says so and is skipped.
// VANTOREL_BENCH_PROGRAM=path measures another build; VANTOREL_BENCH_PAIRS the pairs (101).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_records.h"
#include "bench/bench_session_pty.h"
#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/config_keys.h"
#include "script/script.h"

namespace vantorel {
namespace {

using bench::Clock;
using bench::RunToEnd;

int PairCount() {
  const char* pairs = std::getenv("VANTOREL_BENCH_PAIRS");
  return pairs != nullptr && std::atoi(pairs) > 0 ? std::atoi(pairs) : 101;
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

enum class Kind { ext4, tmpfs };

bool IsOn(const std::string& directory, Kind kind) {
  struct statfs facts {};
  if (statfs(directory.c_str(), &facts) != 0) return false;
  const auto type = static_cast<unsigned long>(facts.f_type);
  return type == (kind == Kind::ext4 ? EXT4_SUPER_MAGIC : TMPFS_MAGIC);
}

// A directory on ext4 or tmpfs for the runs: TMPDIR or /dev/shm where it is one; otherwise, as
// root, one mounted in a directory of the benchmark's own, unmounted at the end. `missing` says
// why there is none.
class Place {
 public:
  explicit Place(Kind kind) {
    const std::string temporary = std::filesystem::temp_directory_path();
    const char* name = kind == Kind::ext4 ? "ext4" : "tmpfs";
    for (const std::string& candidate : {temporary, std::string("/dev/shm")}) {
      if (IsOn(candidate, kind)) {
        path_ = candidate;
        return;
      }
    }
    if (::geteuid() != 0) {
      missing_ = std::string("no ") + name + " here (TMPDIR is " + temporary +
                 "), and mounting one needs root";
      return;
    }
    own_.emplace(temporary);
    const std::string mountPoint = own_->path() + "/mounted";
    std::filesystem::create_directory(mountPoint);
    bool mounted = false;
    if (kind == Kind::tmpfs) {
      mounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64m") == 0;
    } else {
      const std::string image = own_->path() + "/ext4.img";
      const std::string commands = "truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                   "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                                   mountPoint + "' >/dev/null 2>&1";
      mounted = std::system(commands.c_str()) == 0;
    }
    if (!mounted || !IsOn(mountPoint, kind)) {
      missing_ = std::string("no ") + name + " here (TMPDIR is " + temporary + "), and one " +
                 "could not be mounted" +
                 (kind == Kind::ext4 ? " (mkfs.ext4 and a loop device)" : "");
      return;
    }
    mountPoint_ = path_ = mountPoint;
  }
  ~Place() {
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  const std::string& path() const { return path_; }
  const std::string& missing() const { return missing_; }

 private:
  std::optional<Scratch> own_;
  std::string path_;
  std::string mountPoint_;
  std::string missing_;
};

void Report(benchmark::State& state, const bench::Pairs& result, const char* baseline) {
  state.counters[std::string(baseline) + "_ms"] = bench::Median(result.baseline);
  state.counters["program_ms"] = bench::Median(result.subject);
  state.counters["ratio"] = bench::Median(result.ratio);
}

// A program's runs in a directory of `place` (each changing the file, so that each saves) against
// the bare safe save of the bytes the first run saved, in another.
void AgainstBareSave(benchmark::State& state, Kind kind, const std::string& bytes,
                     const std::function<std::vector<std::string>(int)>& arguments) {
  const Place place(kind);
  if (!place.missing().empty()) {
    state.SkipWithError(place.missing().c_str());
    return;
  }
  Scratch subject(place.path());
  Scratch bare(place.path());
  subject.Write("QKT.CNF", bytes);
  int run = 0;
  RunToEnd(arguments(run++), subject.path());  // the first backup
  bare.Write("source", bench::ReadAll(subject.path() + "/QKT.CNF"));
  bench::Pairs result;
  for (auto _ : state) {
    result = bench::AlternatedPairs(
        PairCount(),
        [&] {
          return RunToEnd({VANTOREL_SAFE_SAVE, bare.path(), bare.path() + "/source"});
        },
        [&] { return RunToEnd(arguments(run++), subject.path()); });
    state.SetIterationTime(bench::Median(result.subject) / 1000.0);
  }
  Report(state, result, "bare_save");
}

// One --set that saves (the value alternates).
void SetAgainstBareSave(benchmark::State& state, Kind kind, const std::string& bytes) {
  const std::string program = bench::ProgramPath();
  AgainstBareSave(state, kind, bytes, [&](int run) {
    return std::vector<std::string>{program, "--set",
                                    "topEndFrequency=" + std::to_string(500 + run % 2)};
  });
}
BENCHMARK_CAPTURE(SetAgainstBareSave, ext4_example, Kind::ext4,
                  bench::ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, ext4_every_list_full, Kind::ext4,
                  ConfigFileText(bench::FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, tmpfs_example, Kind::tmpfs,
                  bench::ReadAll(VANTOREL_EXAMPLE_CONFIG))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SetAgainstBareSave, tmpfs_every_list_full, Kind::tmpfs,
                  ConfigFileText(bench::FullConfig()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --load of `lines` key lines into a full file, the numbers of its lists in turn; the two files
// of lines alternate, so that each run saves.
void LoadAgainstBareSave(benchmark::State& state, int lines) {
  const SystemConfig full = bench::FullConfig();
  std::vector<std::string> keys;
  ForEachKeyInUse(full, [&](const ConfigKey& key) {
    if (key.field->kind == FieldKind::number && key.list != nullptr) keys.push_back(KeyName(key));
  });
  Scratch changes(std::filesystem::temp_directory_path());
  for (const char* value : {"1.5", "2.5"}) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
      text += keys[static_cast<std::size_t>(line) % keys.size()] + "=" + value + "\n";
    }
    changes.Write(std::string("lines-") + value, text);
  }
  const std::string program = bench::ProgramPath();
  AgainstBareSave(state, Kind::ext4, ConfigFileText(full), [&](int run) {
    return std::vector<std::string>{program, "--load",
                                    changes.path() + (run % 2 ? "/lines-2.5" : "/lines-1.5")};
  });
}
BENCHMARK_CAPTURE(LoadAgainstBareSave, ext4_10_key_lines, 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(LoadAgainstBareSave, ext4_100_key_lines, 100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(LoadAgainstBareSave, ext4_1000_key_lines, 1000)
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
