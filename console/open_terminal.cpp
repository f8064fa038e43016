#include "console/open_terminal.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/code_page.h"
#include "console/plain_terminal.h"
#include "console/tty_terminal.h"

namespace vantorel {

// Only the character type follows the user's locale: numbers are read and written in the
// file's own notation whatever the locale says. A terminal that cannot show the screen gets the
// plain form and one line on standard error that says why.
std::unique_ptr<Terminal> OpenTerminal() {
  std::setlocale(LC_CTYPE, "");
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const char* type = std::getenv("TERM");
    std::string why;
    if (type == nullptr || *type == '\0') {
      why = "TERM is not set";
    } else if (std::string_view(type) == "dumb") {
      why = "TERM=dumb cannot show the 25x80 screen";
    } else if (auto terminal = OpenTtyTerminal(why)) {
      return terminal;
    }
    std::fprintf(stderr, "vantorel-config: plain form, as %s\n", why.c_str());
  }
  return OpenPlainTerminal(STDIN_FILENO, STDOUT_FILENO, LocaleIsUtf8());
}

}  // namespace vantorel
