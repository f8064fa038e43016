#include "console/change_prompt.h"

#include "config/number_text.h"
#include "console/line_editor.h"

namespace vantorel {

namespace {

constexpr std::string_view questionMark = "? ";

// Writes the prompt without the fit rule, reads the typed line and ends the screen line, the
// empty line too.
std::string AskLine(Console& console, std::string_view prompt) {
  console.Write(prompt);
  console.Write(questionMark);
  std::string line = ReadLine(console);
  console.EndLine();
  return line;
}

}  // namespace

PromptAnswer ChangePrompt(Console& console) {
  PromptAnswer result;
  result.answer = AnswerItem(AskLine(console, changePromptText));
  result.changed = !result.answer.empty();
  return result;
}

std::string AnswerItem(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

double NumberReading(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0;
  return ParseNumber(text.substr(start));
}

double ReadNumericAnswer(Console& console, std::string_view prompt) {
  return NumberReading(AskLine(console, prompt));
}

}  // namespace vantorel
