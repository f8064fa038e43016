#pragma once
// --check on the backup beside "QKT.CNF": what keeps a save from making one, and a backup that
// stands where "QKT.CNF" is missing.

#include <string>
#include <vector>

#include "config/file_system.h"
#include "control/check_config.h"

namespace vantorel {

// One line each, "QKTCNF.BAK: warning: ...", for the files in `directory`: a "QKTCNF.BAK"
// that exists but is not a regular file (no save keeps a backup while it stands), and a
// "QKTCNF.BAK" that exists where "QKT.CNF" does not (a run would start from an empty
// configuration instead of the backup's).
std::vector<std::string> BackupWarnings(const std::string& directory);

// CheckConfig over `files`, which works in `directory`, with the backup's warnings first. A
// file that loads cleanly but has such a warning checks with status 3.
CheckReport CheckConfigAndBackup(FileSystem& files, const std::string& directory);

}  // namespace vantorel
