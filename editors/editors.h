#pragma once
// The category editors: one table of screens, each a list of rows over the record, and one walk
// of a screen, which the dialogue takes through Edit and the listing through SettingLines. Which
// editor follows which is the run's to say.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "editors/change_step.h"
#include "editors/dialogue.h"

namespace vantorel {

// An editor: its screen's rows in the order it shows them. The rows after a count's row,
// through the row of its list's last entry field, stand for each entry in use of the list; each
// of the list's entry fields has one of them, in the list's order.
struct Editor {
  std::span<const Row> rows;
};

// Walks `editor` over `config`: `row` for each row, with the key of the field it stands for,
// and `blankLines` for the blank lines after each. A list's entries in use are walked once its
// count's row has been taken, with the count as that step left it.
void WalkEditor(const Editor& editor, const SystemConfig& config,
                const std::function<void(const Row& row, const ConfigKey& key)>& row,
                const std::function<void(int count)>& blankLines);

// The categories of the menus, 1 to categoryCount, each with its editors in their order: 1 the
// global defaults; 2 the couplers, then the taps; 3 the bridgers and modules, then the stations,
// levels and forward equalizers. Any other number has none.
inline constexpr int categoryCount = 3;
std::span<const Editor> CategoryEditors(int category);

// Runs `editor` through the dialogue: every row through the change step, on the screen as it
// stands; returns after its last row.
void Edit(Dialogue& dialogue, const Editor& editor);

// Every setting of `config` on a line of its own, in the order the editors show them, without
// the dialogue: each row's line as its editor composes it, with a "##.##" value in the free number
// format instead (its NumberText) and each text as `textForm` gives it; a row of a list entry
// that its line does not number starts with the entry's name and number ("DC #2  "). Lines may
// end in blanks.
std::vector<std::string> SettingLines(const SystemConfig& config,
                                      const std::function<std::string(std::string_view)>& textForm);

}  // namespace vantorel
