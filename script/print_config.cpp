/*
 * Loads a file through ObserveLoad and lays its settings out as lines for reading, or returns
 * status 1 with a failure line and no settings.
 */
#include "script/print_config.h"

#include <string_view>

#include "editors/editors.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/escaped_text.h"

namespace vantorel {

namespace {

std::string QuotedText(std::string_view text) {
  std::string quoted(1, '"');
  return quoted.append(EscapedText(text)).append(1, '"');
}

void TrimEnd(std::string& line) {
  // For a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  line.erase(line.find_last_not_of(' ') + 1);
}

}  // namespace

PrintReport PrintConfig(FileSystem& files, const std::string& name, std::string_view shownName) {
  const ObservedLoad load = ObserveLoad(files, name);
  PrintReport report;
  if (load.failure) {
    report.status = 1;
    report.error = FailureLine(load, NotOpenedReason(files, name, load), shownName);
    return report;
  }
  report.lines = SettingLines(load.config, QuotedText);
  report.lines.push_back("Stamp of the last save                     " +
                         QuotedText(load.config.stampLine));
  // Blanks at the end of a quoted text survive, because its closing quote stands after them.
  for (std::string& line : report.lines) TrimEnd(line);
  return report;
}

}  // namespace vantorel
