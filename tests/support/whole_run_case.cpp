/*
 * Loads recorded runs from the directories under VANTOREL_CASES_DIR. WholeRunCaseNames finds the
 * directories, and Load turns one such name into a WholeRunCase.
 */
#include "tests/support/whole_run_case.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_directory.h"

namespace vantorel::testing {

namespace {

const std::filesystem::path casesDirectory = VANTOREL_CASES_DIR;

std::optional<std::string> ReadIfThere(const std::filesystem::path& path) {
  // An absent file gives nullopt and an empty one an empty string, so callers can tell them apart.
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadFileBytes(path.string());
}

}  // namespace

WholeRunCase WholeRunCase::Load(const std::string& name) {
  const std::filesystem::path directory = casesDirectory / name;
  WholeRunCase run;
  run.name = name;
  run.keys = ReadFileBytes((directory / "keys").string());
  run.config = ReadIfThere(directory / "QKT.CNF");
  run.expected = ReadIfThere(directory / "expected.CNF");
  run.expectedBackup = ReadIfThere(directory / "expected.BAK");
  run.report = ReadIfThere(directory / "expected.report");
  // One final line feed goes, so "abc\n" becomes "abc", while "abc\n\n" keeps one.
  if (run.report && run.report->ends_with('\n')) run.report->pop_back();
  return run;
}

std::vector<std::string> WholeRunCaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(casesDirectory)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order; sorting makes the list the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vantorel::testing
