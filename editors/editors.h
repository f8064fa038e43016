#pragma once
// The category editors, each a walk of its own rows on the screen as it stands, which returns
// when its last row is done. Which editors follow which is the run's to say.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/dialogue.h"

namespace vantorel {

void EditGlobalDefaults(Dialogue& dialogue);                 // category 1
void EditEqualizersSplitterAndCouplers(Dialogue& dialogue);  // category 2, first half
void EditTaps(Dialogue& dialogue);                           // category 2, second half
void EditBridgersAndAmpModules(Dialogue& dialogue);          // category 3, first half
void EditStationsLevelsAndFwdEqs(Dialogue& dialogue);        // category 3, second half

// Every setting of `config` on a line of its own, in the order the editors show them, without
// the dialogue: each row's line as its editor composes it, with a "##.##" value in the free number
// format instead (its NumberText) and each text as `textForm` gives it; a row of a list entry
// that its line does not number starts with the entry's name and number ("DC #2  "). Lines may
// end in blanks.
std::vector<std::string> SettingLines(const SystemConfig& config,
                                      const std::function<std::string(std::string_view)>& textForm);

}  // namespace vantorel
