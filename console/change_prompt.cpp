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

std::string ChangePrompt(Console& console) {
  return AnswerItem(AskLine(console, changePromptText));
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

Real ReadNumber(Console& console, std::string_view prompt, int location) {
  return StoreReal(NumberReading(AskLine(console, prompt)), location);
}

}  // namespace vantorel
