#pragma once

#include "config/system_config.h"
#include "console/console.h"
#include "control/version.h"

namespace vantorel {

enum class Mode { reviewAll, menu };

// The mode menu on a cleared screen: an answer of exactly 1 is review-all mode, any other answer
// menu mode. A number beyond a Real throws Failure{overflow, 3000}.
Mode ModeMenu(Console& console);

// The category menu selector that saves and ends the dialogue.
inline constexpr int saveSelector = 4;

// One pass of the category menu: clears the screen, shows the menu, reads the category number
// (a number beyond a Real throws Failure{overflow, 3160}), clears the screen again whatever the
// answer, and gives the selector.
int CategoryMenu(Console& console);

// The category menu's selector: the answer rounded to the nearest whole number, halves to even.
// Outside -32768 to 32767 it throws Failure{overflow, 3170}.
int CategorySelector(Real categoryChoice);

}  // namespace vantorel
