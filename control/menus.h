#pragma once

#include "control/version.h"
#include "editors/dialogue.h"

namespace vantorel {

enum class Mode { reviewAll, menu };

// The mode menu: answer 1 is review-all mode (categoryChoice 0), any other answer menu mode.
Mode ModeMenu(Dialogue& dialogue);

// The category menu, until category 4 has saved; then it returns.
void CategoryMenu(Dialogue& dialogue);

// The category menu's selector: the answer rounded to the nearest whole number, halves to even.
// Outside -32768 to 32767 it throws Failure{overflow, 3170}.
int CategorySelector(Real categoryChoice);

}  // namespace vantorel
