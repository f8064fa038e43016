#pragma once
// Saving: the stamp, the file procedure, the confirmation, the clear.

#include <string_view>

#include "config/save_file.h"
#include "editors/dialogue.h"

namespace vantorel {

// The line the save writes once the file is saved.
inline constexpr std::string_view savedConfirmation =
    "  Configuration file saved to Disk. Old file named to *.bak";

// Stamps the record, saves it through SaveConfigFile (which keeps the backup and leaves the old
// file as it was on any failure), shows the confirmation, clears the screen and gives what the
// file procedure reports. A failure throws Failure; after it returns, the run is over.
SaveFileResult SaveConfig(Dialogue& dialogue);

}  // namespace vantorel
