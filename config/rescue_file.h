#pragma once
// The rescue copy: a run that ends without saving its changes leaves them in a file of its own
// beside "QKT.CNF", complete and in the file format, for the operator to copy into place.

#include <string>

#include "config/system_config.h"
#include "storage/file_system.h"

namespace vantorel {

inline constexpr const char* rescueFileName = "QKTCNF.SAV";
inline constexpr int rescueNameAttempts = 1000;

// The name of rescue copy `number`: "QKTCNF.SAV" for 0, then "QKTCNF1.SAV", "QKTCNF2.SAV", ...
std::string RescueFileName(int number);

// What WriteRescueFile wrote: the rescue copy's name, or none and the error number of the step
// that failed.
struct [[nodiscard]] RescueWritten {
  std::string name;
  int error = 0;
};

// Writes `config` as the whole file to a new file of `files` under the first rescue name that
// is free, with `permissionBits`; gives the name. The copy is made whole and durable beside the
// names (a TemporaryFile), and only then takes the name, so that a power cut leaves it whole or
// not at all; once the name is given, it is durable too. A name that is taken is never touched.
// When no file can be made or written, gives the error of the step that failed (EEXIST where
// every name is taken), having removed what it had begun.
RescueWritten WriteRescueFile(FileSystem& files, const SystemConfig& config,
                              unsigned permissionBits);

}  // namespace vantorel
