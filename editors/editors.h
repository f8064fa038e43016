#pragma once
// The category editors. In menu mode (categoryChoice above 0) each category returns to the menu
// when done; in review-all mode each goes on into the next, and category 3 into saving.

#include "control/dialogue.h"

namespace vantorel {

void EditGlobalDefaults(Dialogue& dialogue);                 // category 1
void EditEqualizersSplitterAndCouplers(Dialogue& dialogue);  // category 2, first half
void EditTaps(Dialogue& dialogue);                           // category 2, second half
void EditBridgersAndAmpModules(Dialogue& dialogue);          // category 3, first half
void EditStationsLevelsAndFwdEqs(Dialogue& dialogue);        // category 3, second half

}  // namespace vantorel
