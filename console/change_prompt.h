#pragma once
// The change prompt through which every setting is changed, and the reading of typed numbers.

#include <string>
#include <string_view>

#include "console/console.h"

namespace vantorel {

inline constexpr std::string_view changePromptText = "Input change or <enter> to leave unchanged ";

struct PromptAnswer {
  std::string answer;    // the item taken from the typed line
  bool changed = false;  // true exactly when `answer` is not empty
};

// Writes the prompt and "? ", reads one line, ends the screen line, and takes the item.
PromptAnswer ChangePrompt(Console& console);

// The item of a typed line: leading blanks skipped; a text in double quotes (to the closing quote
// or the end of the line), or else the text up to the first comma.
std::string AnswerItem(std::string_view line);

// The number a typed text reads as: leading blanks, tabs and line feeds skipped, then
// ParseNumber; 0 when it holds no number.
double NumberReading(std::string_view text);

// A menu's numeric answer: writes `prompt` and "? ", reads a line, ends the screen line, and
// gives NumberReading of the whole line.
double ReadNumericAnswer(Console& console, std::string_view prompt);

}  // namespace vantorel
