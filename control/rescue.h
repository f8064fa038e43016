#pragma once
// Changes that a run ends without saving (a failure report, a refused save, a hang-up or a
// termination) are never lost: they are written to a rescue copy, and one line on standard
// error tells where it is and how to use it.

#include <optional>
#include <string>
#include <vector>

#include "config/private_place.h"
#include "config/system_config.h"
#include "editors/dialogue.h"
#include "storage/file_system.h"

namespace vantorel {

// True when a save of `current` would write another configuration than the run loaded
// (`loaded`) and than "QKT.CNF" of `files` holds now; the stamp does not count.
bool HasUnsavedChanges(const SystemConfig& loaded, const SystemConfig& current, FileSystem& files);

struct RescueCopy {
  struct Refusal {
    std::string directory;  // as shown
    int error = 0;          // the system's reason
  };
  std::string path;  // the file written, shown as "directory/name"; empty when none could be
  int error = 0;     // then the system's reason of the last try
  std::vector<Refusal> refusals;  // every place that refused the copy, in the order tried
};

// Writes the dialogue's record, stamped as a save on this day would stamp it, to a new rescue
// file of the dialogue's file system (the working directory, shown as `hereName`), or, where
// that refuses it, of the first of `spares` that takes it.
RescueCopy WriteRescueCopy(const Dialogue& dialogue, const std::string& hereName,
                           const std::vector<PrivatePlace>& spares);

// The same with one spare place, `spare` shown as `spareName`.
inline RescueCopy WriteRescueCopy(const Dialogue& dialogue, const std::string& hereName,
                                  FileSystem& spare, const std::string& spareName) {
  return WriteRescueCopy(dialogue, hereName, {PrivatePlace{&spare, spareName}});
}

// The copy as a run writes it: to the working directory, or else to the first of the
// SpareDirectories of `tmpdir` and `fallback` that takes it.
RescueCopy RescueChanges(const Dialogue& dialogue, const std::string& hereName, const char* tmpdir,
                         const std::string& fallback = systemTemporaryDirectory);

// The line for standard error, with its line end: where the copy is and how to use it, or why
// there is none: then every directory that refused it, with its reason. `hereName` is the
// working directory as shown.
std::string RescueMessage(const RescueCopy& copy, const std::string& hereName);

}  // namespace vantorel
