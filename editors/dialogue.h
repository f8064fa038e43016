#pragma once
// What one run shares: the configuration record, the console, the file system and the date. Every
// routine of the dialogue takes it by reference; what a routine finds out it returns.

#include <functional>
#include <optional>

#include "config/config_file.h"
#include "config/date.h"
#include "config/system_config.h"
#include "console/console.h"
#include "storage/file_system.h"

namespace vantorel {

struct Dialogue {
  Console& console;
  FileSystem& files;
  std::function<Date()> today;  // read once per save

  SystemConfig config;
  // What the run loaded, for the save to tell whether someone else has changed the file since;
  // none: the save compares nothing.
  std::optional<LoadedFile> loaded{};
};

}  // namespace vantorel
