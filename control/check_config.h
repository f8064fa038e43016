#pragma once
// --check: what a load of "QKT.CNF" would do, told in plain lines, changing nothing.

#include <optional>
#include <string>
#include <vector>

#include "config/failure.h"
#include "config/field_reader.h"
#include "config/file_system.h"
#include "config/system_config.h"

namespace vantorel {

// A field of the file as a load collected it.
struct CollectedField {
  bool isText = false;
  int location = 0;
  TextPosition start;
  std::string text;
};

// A load of "QKT.CNF" and what a report on the file needs of it.
struct ObservedLoad {
  std::optional<Failure> failure;  // empty when the file loads
  SystemConfig config;             // when it loads
  std::vector<CollectedField> fields;
  std::optional<ReadStop> stop;  // empty when the file could not be opened
  int systemError = 0;           // the system's error number of a failed file operation
};

// Loads "QKT.CNF" through `files` exactly as a run does, recording each field and where the
// reading stopped.
ObservedLoad ObserveLoad(FileSystem& files);

// A failed load as one line: "QKT.CNF:LINE:COLUMN: failure CODE in line# LOCATION: " and what
// happened there, in words. Texts from the file are escaped.
std::string FailureLine(const ObservedLoad& load);

enum class CheckStatus : int {
  clean = 0,      // loads, and a save keeps every value as the file has it
  loadFails = 1,  // a run would end with a failure report (or offer to create the file)
  warnings = 3,   // loads, but a save would not write it back unchanged
};

struct CheckReport {
  CheckStatus status = CheckStatus::clean;
  std::vector<std::string> lines;  // the failure or the warnings, then a summary line
};

// Every warning of a load that succeeded: a text a save would change (a double quote, more than
// 254 characters), a control character in a text, a number whose text is not the NumberText of
// its value, bytes after the stamp's line.
std::vector<std::string> WarningLines(const ObservedLoad& load);

CheckReport CheckConfig(FileSystem& files);

}  // namespace vantorel
