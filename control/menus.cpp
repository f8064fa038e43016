#include "control/menus.h"

#include <cmath>
#include <string>

#include "config/failure.h"
#include "config/number_text.h"
#include "console/change_prompt.h"
#include "editors/editors.h"
#include "editors/save_config.h"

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

Mode ModeMenu(Dialogue& dialogue) {
  Console& console = dialogue.console;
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
  Real modeChoice =
      StoreReal(ReadNumericAnswer(console, " Please select either 1 or 2 "), modeChoiceLocation);
  if (modeChoice != 1) return Mode::menu;
  dialogue.categoryChoice = 0;
  return Mode::reviewAll;
}

void CategoryMenu(Dialogue& dialogue) {
  Console& console = dialogue.console;
  for (;;) {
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
    dialogue.categoryChoice = StoreReal(ReadNumericAnswer(console, ""), categoryChoiceLocation);
    console.ClearScreen();
    switch (CategorySelector(dialogue.categoryChoice)) {
      case 1:
        EditGlobalDefaults(dialogue);
        break;
      case 2:
        EditEqualizersSplitterAndCouplers(dialogue);
        break;
      case 3:
        EditBridgersAndAmpModules(dialogue);
        break;
      case 4:
        SaveConfig(dialogue);
        return;
      default:
        break;
    }
  }
}

int CategorySelector(Real categoryChoice) {
  double selector = std::nearbyint(static_cast<double>(categoryChoice));
  if (!(selector >= -32768 && selector <= 32767)) {
    throw Failure{FailureCode::overflow, selectorLocation};
  }
  return static_cast<int>(selector);
}

}  // namespace vantorel
