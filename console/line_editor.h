#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"

namespace vantorel {

inline constexpr std::size_t maxLineLength = 255;

// The line editor: reads keys up to Enter, echoing at the cursor; Backspace and Left remove the
// last character, Esc removes them all, other keys are ignored; at most 255 characters. Enter
// is not echoed and does not end the screen line.
std::string ReadLine(Console& console);

}  // namespace vantorel
