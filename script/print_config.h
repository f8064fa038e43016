#pragma once
// --print: every setting of a configuration file on a line of its own, changing nothing.

#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "storage/file_system.h"

namespace vantorel {

struct PrintReport {
  int status = 0;                  // 0, or 1 when the file does not load
  std::vector<std::string> lines;  // the settings, for standard output
  std::string error;               // the failure line, for standard error
};

// The settings in the editors' order with the screens' labels, every number as the file's
// NumberText, every text in double quotes and escaped, then the stamp; no line ends in a blank.
// The file is `name`, which a failure line names as `shownName` does (or else by `name`).
PrintReport PrintConfig(FileSystem& files, const std::string& name = configFileName,
                        std::string_view shownName = {});

}  // namespace vantorel
