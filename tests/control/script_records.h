#pragma once
// The records that the tests of the commands for scripts load and print: records of random
// values, and what a load of a record gives; and a command run in process on a temporary
// directory, on one fixed day.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/system_config.h"
#include "control/options.h"
#include "script/script.h"
#include "tests/config/config_test_support.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {

// A record of random values: numbers of every kind, texts of any byte that a script may set (all
// that the file holds but NUL, which a load takes for damage).
inline SystemConfig RandomRecord(std::mt19937& random) {
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  const auto number = [&]() -> Real {
    if (below(3) == 0) return static_cast<Real>(static_cast<int>(below(2001)) - 1000) / 8;
    for (;;) {
      const Real value = std::bit_cast<Real>(static_cast<std::uint32_t>(random()));
      if (std::isfinite(value)) return value == 0 ? 0 : value;
    }
  };
  const auto text = [&] {
    std::string bytes;
    const std::size_t length = below(3) == 0 ? 254 : below(20);
    while (bytes.size() < length) {
      const char c = static_cast<char>(below(2) == 0 ? " ,\\#=\t\r\n"[below(9)] : below(256));
      if (c != '"' && c != '\x1a' && c != '\0') bytes += c;
    }
    return bytes;
  };
  SystemConfig config;
  ForEachKey([&](const ConfigKey& key) {
    switch (key.field->kind) {
      case FieldKind::number:
        NumberAt(config, key) = number();
        break;
      case FieldKind::count:
        NumberAt(config, key) = static_cast<Real>(below(key.field->counted->capacity + 1));
        break;
      case FieldKind::text:
        TextAt(config, key) = text();
        break;
      case FieldKind::stamp:
        break;
    }
  });
  // What the file keeps: the entries in use.
  return LoadConfigFromBytes(ConfigFileText(config));
}

// The record without its stamp and its entries beyond the counts: what a load of it gives.
inline SystemConfig Saved(SystemConfig config) {
  config.stampLine.clear();
  return LoadConfigFromBytes(ConfigFileText(config));
}

// The day on which the commands run in process save.
inline constexpr Date scriptDay{12, 20, 2026};

// What a command run in process reads besides its arguments.
struct ScriptRun {
  std::string input;              // its standard input
  TextEncoding encoding{};        // the locale's
  FileSystem* through = nullptr;  // the file system it works through; the directory's own
};

inline ScriptOutcome RunScript(const TempDirectory& directory,
                               std::vector<std::string_view> arguments, const ScriptRun& run) {
  const Options options = ParseOptions(arguments);
  EXPECT_EQ(options.error, "");
  PosixFileSystem files(directory.path());
  const std::string input = run.input;
  ScriptContext context{run.through != nullptr ? *run.through : files,
                        directory.path(),
                        [] { return scriptDay; },
                        run.encoding,
                        [input](int&) { return std::optional<std::string>(input); },
                        {}};
  return RunScriptCommand(options, context);
}

// The file a save of `config` writes on the day of the commands run in process.
inline std::string SavedToday(SystemConfig config) {
  config.stampLine = StampLine(scriptDay, config.systemFile);
  return ConfigFileText(config);
}

}  // namespace vantorel::testing
