/*
 * Draws the two numbered menus and turns the typed number into a choice. The mode answer is
 * compared exactly, so 1.2 means menu mode, while the category answer goes through rounding, so
 * 3.6 selects 4.
 */
#include "control/menus.h"

#include <string>

#include "config/failure.h"
#include "config/number_text.h"
#include "console/change_prompt.h"

namespace vantorel {

namespace {

constexpr int modeChoiceLocation = 3000;
constexpr int categoryChoiceLocation = 3160;
constexpr int selectorLocation = 3170;

void Line(Console& console, std::string_view text) {
  console.PrintText(text);
  console.EndLine();
}

void LineAt(Console& console, int column, std::string_view text) {
  console.TabTo(column);
  Line(console, text);
}

}  // namespace

Mode ModeMenu(Console& console) {
  console.ClearScreen();
  LineAt(console, 15, std::string("  Vantorel Configuration Utility  Ver. ") + versionText);
  console.EndLine();
  console.EndLine();
  LineAt(console, 20, " With this utility you can:");
  LineAt(console, 20, "  [1] review and change all categories");
  LineAt(console, 20, "  [2] select from a menu of items");
  console.EndLine();
  console.TabTo(20);
  console.PrintText(" ");
  const Real modeChoice = ReadNumber(console, " Please select either 1 or 2 ", modeChoiceLocation);
  return modeChoice == 1 ? Mode::reviewAll : Mode::menu;
}

int CategoryMenu(Console& console) {
  console.ClearScreen();
  Line(console, " The available categories are:");
  console.EndLine();
  Line(console, " [1] Global defaults including top end Freq, System name, etc. ");
  console.EndLine();
  Line(console, " [2] Passive devices such as Inline Eq's, DC's, Taps, and splitters");
  console.EndLine();
  Line(console, " [3] Actives including bridger splitters and default amp levels");
  console.EndLine();
  Line(console, " [4] Quit and write any changes to disk");
  console.EndLine();
  console.PrintText(" Select either 1, 2, 3 or 4 from above list ");
  const Real categoryChoice = ReadNumber(console, "", categoryChoiceLocation);
  // Cleared before the selector is worked out, so an answer out of range throws with the menu
  // already gone.
  console.ClearScreen();
  return CategorySelector(categoryChoice);
}

int CategorySelector(Real categoryChoice) {
  // Rounded to the nearest whole number, halves to even. Below 2^16 in magnitude a Real keeps at
  // least eight bits after the point, so its whole part and the rest are exact.
  if (!(categoryChoice > -65536 && categoryChoice < 65536)) {
    // The negated test sends a NaN here as well, and keeps the cast to int below defined.
    throw Failure{FailureCode::overflow, selectorLocation};
  }
  int selector = static_cast<int>(categoryChoice);  // toward zero
  const Real rest = categoryChoice - static_cast<Real>(selector);
  // Taken before the selector moves. The remainder of -1 is -1, hence the test against 0 and not
  // 1.
  const bool odd = selector % 2 != 0;
  // 2.5 leaves 2 and a rest of 0.5, and stays 2 because 2 is even; 3.5 leaves an odd 3 and becomes
  // 4. Likewise -1.5 becomes -2 in the next line.
  if (rest > 0.5f || (rest == 0.5f && odd)) ++selector;
  if (rest < -0.5f || (rest == -0.5f && odd)) --selector;
  // Checked after rounding: 32767.5 rises to 32768 and throws, while -32768.5 stays at the even
  // -32768 and passes.
  if (selector < -32768 || selector > 32767) {
    throw Failure{FailureCode::overflow, selectorLocation};
  }
  return selector;
}

}  // namespace vantorel
