#pragma once
// The two forms that show a Real on the screen, both built on NumberText and its digits.

#include <string>

#include "config/system_config.h"

namespace vantorel {

// The free number format's item: a sign position (a blank, or the "-" of a negative value), the
// digits, one trailing blank. 3 gives " 3 ", -3 gives "-3 ".
std::string NumberItem(Real value);

// The "##.##" text of a value: 5 characters, or the overflow form "%" + NumberText + " ".
std::string FixedText(Real value);

}  // namespace vantorel
