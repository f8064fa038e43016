#include "console/open_terminal.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/code_page.h"
#include "console/plain_terminal.h"
#include "console/terminfo.h"
#include "console/tty_terminal.h"

namespace vantorel {

namespace {

// A terminal type name as it may be printed: printable characters only.
std::string Printable(std::string_view name) {
  std::string text;
  for (unsigned char c : name) text += c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
  return text;
}

// Why the terminal type in TERM cannot show the 25x80 screen; empty when it may.
std::string WhyNoScreen() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  const std::string name = Printable(type);
  if (name == "dumb") return "TERM=dumb cannot show the 25x80 screen";
  if (!terminfo::SetUp(type, STDOUT_FILENO)) {
    return "the terminal type \"" + name + "\" is not known here";
  }
  const bool canPlace = !terminfo::String("cup").empty();
  terminfo::Release();
  if (!canPlace) return "the terminal type \"" + name + "\" cannot place the cursor";
  return {};
}

}  // namespace

// Only the character type follows the user's locale: numbers are read and written in the
// file's own notation whatever the locale says. A terminal that cannot show the screen gets the
// plain form and one line on standard error that says why.
std::unique_ptr<Terminal> OpenTerminal() {
  std::setlocale(LC_CTYPE, "");
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string why = WhyNoScreen();
    if (why.empty()) {
      if (auto terminal = OpenTtyTerminal()) return terminal;
      why = "the terminal could not be set up for the 25x80 screen";
    }
    std::fprintf(stderr, "vantorel-config: plain form, as %s\n", why.c_str());
  }
  return OpenPlainTerminal(STDIN_FILENO, STDOUT_FILENO, LocaleIsUtf8());
}

}  // namespace vantorel
