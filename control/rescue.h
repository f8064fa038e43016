#pragma once
// Changes that a run ends without saving (a failure report, a refused save, a hang-up or a
// termination) are never lost: they are written to a rescue copy, and one line on standard
// error tells where it is and how to use it.

#include <optional>
#include <string>

#include "config/file_system.h"
#include "config/system_config.h"
#include "editors/dialogue.h"

namespace vantorel {

// True when a save of `current` would write another configuration than the run loaded
// (`loaded`) and than "QKT.CNF" of `files` holds now; the stamp does not count.
bool HasUnsavedChanges(const SystemConfig& loaded, const SystemConfig& current, FileSystem& files);

// The second place for a rescue copy: `tmpdir` ($TMPDIR) when set and not empty, else "/tmp".
std::string SpareDirectory(const char* tmpdir);

struct RescueCopy {
  std::string path;  // the file written, shown as "directory/name"; empty when none could be
  int error = 0;     // then the system's reason of the last try
};

// Writes the dialogue's record, stamped as a save on this day would stamp it, to a new rescue
// file of the dialogue's file system (the working directory, shown as `hereName`), or, where
// that refuses it, of `spare` (shown as `spareName`).
RescueCopy WriteRescueCopy(const Dialogue& dialogue, const std::string& hereName, FileSystem& spare,
                           const std::string& spareName);

// The line for standard error, with its line end: where the copy is and how to use it, or why
// there is none. `hereName` is the working directory as shown.
std::string RescueMessage(const RescueCopy& copy, const std::string& hereName);

}  // namespace vantorel
