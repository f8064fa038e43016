#pragma once
// The category editors. Each is one walk of its own rows over the record, which the dialogue
// takes through Edit and the listing through SettingLines; it returns after its last row. Which
// editor follows which is the run's to say.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/change_step.h"
#include "editors/dialogue.h"

namespace vantorel {

void EditGlobalDefaults(RowWalk& walk);                 // category 1
void EditEqualizersSplitterAndCouplers(RowWalk& walk);  // category 2, first
void EditTaps(RowWalk& walk);                           // category 2, second
void EditBridgersAndAmpModules(RowWalk& walk);          // category 3, first
void EditStationsLevelsAndFwdEqs(RowWalk& walk);        // category 3, second

// The categories of the menus, 1 to categoryCount, each with its editors in their order: 1 the
// global defaults; 2 the couplers, then the taps; 3 the bridgers and modules, then the stations,
// levels and forward equalizers. Any other number has none.
inline constexpr int categoryCount = 3;
std::span<const Editor> CategoryEditors(int category);

// Runs `editor` through the dialogue: every row through the change step, on the screen as it
// stands; returns after its last row.
void Edit(Dialogue& dialogue, Editor editor);

// Every setting of `config` on a line of its own, in the order the editors show them, without
// the dialogue: each row's line as its editor composes it, with a "##.##" value in the free number
// format instead (its NumberText) and each text as `textForm` gives it; a row of a list entry
// that its line does not number starts with the entry's name and number ("DC #2  "). Lines may
// end in blanks.
std::vector<std::string> SettingLines(const SystemConfig& config,
                                      const std::function<std::string(std::string_view)>& textForm);

}  // namespace vantorel
