/*
 * Builds a line from single keys, changing the string and its echo together, so that each
 * character held has one echo on the screen for RemoveLast to take back.
 */
#include "console/line_editor.h"

namespace vantorel {

namespace {

bool Printable(char character) {
  return character >= 32 && character <= 126;
}

// Takes the last character off the line and off the screen.
void RemoveLast(Console& console, std::string& line) {
  // The line must not be empty here: pop_back on an empty string is undefined, so both callers
  // test first.
  line.pop_back();
  console.EraseBack();
}

}  // namespace

std::string ReadLine(Console& console) {
  std::string line;
  for (;;) {
    const Key key = console.WaitKey();
    switch (key.kind) {
      case Key::Kind::character:
        // With 255 characters held, a further one is dropped without echo.
        if (Printable(key.character) && line.size() < maxLineLength) {
          line.push_back(key.character);
          console.Write(std::string_view(&line.back(), 1));
        }
        break;
      case Key::Kind::backspace:
      case Key::Kind::left:
        if (!line.empty()) RemoveLast(console, line);
        break;
      case Key::Kind::escape:
        while (!line.empty()) RemoveLast(console, line);
        break;
      case Key::Kind::enter:
        return line;
      case Key::Kind::other:
        break;
    }
  }
}

}  // namespace vantorel
