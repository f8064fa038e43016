#pragma once
// The change prompt through which every setting is changed, and the reading of typed numbers.

#include <string>
#include <string_view>

#include "console/console.h"

namespace vantorel {

inline constexpr std::string_view changePromptText = "Input change or <enter> to leave unchanged ";

// Writes the prompt and "? ", reads one line, ends the screen line, and gives the item: empty
// when the setting is to stay unchanged.
std::string ChangePrompt(Console& console);

// The item of a typed line: leading blanks skipped; a text in double quotes (to the closing quote
// or the end of the line), or else the text up to the first comma.
std::string AnswerItem(std::string_view line);

// A menu's number: writes `prompt` and "? ", reads a line, ends the screen line, and gives
// NumberReading of the whole line as a Real; a magnitude beyond the largest Real throws
// Failure{overflow, location}.
Real ReadNumber(Console& console, std::string_view prompt, int location);

}  // namespace vantorel
