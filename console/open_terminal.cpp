#include "console/open_terminal.h"

#include <unistd.h>

#include <clocale>

#include "console/code_page.h"
#include "console/plain_terminal.h"
#include "console/tty_terminal.h"

namespace vantorel {

// Only the character type follows the user's locale: numbers are read and written in the
// file's own notation whatever the locale says.
std::unique_ptr<Terminal> OpenTerminal() {
  std::setlocale(LC_CTYPE, "");
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto terminal = OpenTtyTerminal()) return terminal;
  }
  return OpenPlainTerminal(STDIN_FILENO, STDOUT_FILENO, LocaleIsUtf8());
}

}  // namespace vantorel
