#pragma once
// Saving: the stamp, the file procedure, the confirmation, the clear.

#include <string>

#include "config/save_file.h"
#include "editors/dialogue.h"

namespace vantorel {

// Stamps the record, saves it through SaveConfigFile (which keeps the backup and leaves the old
// file as it was on any failure), keeps its report in `dialogue.saved`, shows the confirmation
// and clears the screen. A failure throws Failure; after it returns, the run is over.
void SaveConfig(Dialogue& dialogue);

}  // namespace vantorel
