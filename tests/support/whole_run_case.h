#pragma once
// Whole runs kept as data, one directory each under tests/cases, for the in-process runner and
// for the built program in a terminal alike:
//
//   keys             the keys typed, byte for byte; a line feed is Enter
//   QKT.CNF          the file before the run; without it the run starts with none
//   expected.CNF     the file the run saves, stamped 03-07-1991; without it the run ends in a
//                    failure report and leaves QKT.CNF as it was
//   expected.BAK     the backup after the run; without it there is none
//   expected.report  a row of the failure report, as the screen shows it at the end
//
// A new directory is a new case for both runners.

#include <optional>
#include <string>
#include <vector>

namespace vantorel::testing {

struct WholeRunCase {
  std::string name;
  std::string keys;
  std::optional<std::string> config;
  std::optional<std::string> expected;
  std::optional<std::string> expectedBackup;
  std::optional<std::string> report;

  // The case in tests/cases/`name`; throws when it has no keys.
  static WholeRunCase Load(const std::string& name);
};

// The names of the cases, sorted.
std::vector<std::string> WholeRunCaseNames();

}  // namespace vantorel::testing
