#pragma once
// Saving: the stamp, the backup "QKTCNF.BAK", the new "QKT.CNF", the confirmation.

#include <string>

#include "editors/dialogue.h"

namespace vantorel {

// The stamp of a save: "Conf. on MM-DD-YYYY for " and the system file name.
std::string StampLine(const Date& date, const std::string& systemFile);

// Stamps the record, keeps the old file as the backup when none exists yet, writes the new file
// so that a failure at any step leaves the old one exactly as it was, shows the confirmation and
// clears the screen. A failure throws Failure; after it returns, the run is over.
void SaveConfig(Dialogue& dialogue);

}  // namespace vantorel
