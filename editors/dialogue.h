#pragma once
// What one run shares: the configuration record, the console, the file system, the date, and the
// dialogue variables. Every routine of the dialogue takes it by reference.

#include <functional>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/file_system.h"
#include "config/save_file.h"
#include "config/system_config.h"
#include "console/console.h"

namespace vantorel {

struct Dialogue {
  Console& console;
  FileSystem& files;
  std::function<Date()> today;  // read once per save

  SystemConfig config;
  std::string answer;       // the item of the last change prompt
  bool changed = false;     // true when `answer` is not empty
  Real categoryChoice = 0;  // the category menu's answer as typed; 0 in review-all mode
  SaveFileResult saved{};   // what the save's file procedure reports, for the end of the run
  // What the run loaded, for the save to tell whether someone else has changed the file since;
  // none: the save compares nothing.
  std::optional<LoadedFile> loaded{};
};

}  // namespace vantorel
