#pragma once
// The file side of a save: the stamp line, the backup "QKTCNF.BAK" and the new "QKT.CNF".

#include <string>

#include "config/file_system.h"
#include "config/system_config.h"

namespace vantorel {

struct Date {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 1970;
};

// The stamp of a save: "Conf. on MM-DD-YYYY for " and the system file name as the file holds it,
// cut to the length of a text that reads back whole.
std::string StampLine(const Date& date, const std::string& systemFile);

struct SaveFileResult {
  // "QKTCNF.BAK" is there but is no regular file (a directory, a link to nothing), so this save
  // kept no backup.
  bool backupNameBlocked = false;
  // No new file could be made beside "QKT.CNF", so it was written over in place.
  bool writtenInPlace = false;
};

// Writes `config` as "QKT.CNF", first keeping the old file as "QKTCNF.BAK" when no backup
// exists yet. A symbolic link "QKT.CNF" stays and its final target gets the new content; a
// replaced file keeps its permission bits, owner and group. The new content is made whole
// beside the old file and then takes its place, so a failure at any step leaves the old file
// exactly as it was. Only where the directory refuses a new file or its rename, and the file
// itself may be written, is it written in place. A failure throws Failure with its code and
// the location of the step.
SaveFileResult SaveConfigFile(FileSystem& files, const SystemConfig& config);

// Removes the temporary files that ended runs left beside "QKT.CNF" and "QKTCNF.BAK" (and
// beside the final target of a link "QKT.CNF"): only regular files, only under the names a save
// gives them, and only when the process whose number the name carries has ended. For a run
// that holds the directory's lock; failures are passed over.
void RemoveStaleTemporaries(FileSystem& files);

}  // namespace vantorel
