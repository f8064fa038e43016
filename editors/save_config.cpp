#include "editors/save_config.h"

namespace vantorel {

void SaveConfig(Dialogue& dialogue) {
  dialogue.config.stampLine = StampLine(dialogue.today(), dialogue.config.systemFile);
  dialogue.saved = SaveConfigFile(dialogue.files, dialogue.config, dialogue.loaded);
  dialogue.console.PrintText("  Configuration file saved to Disk. Old file named to *.bak");
  dialogue.console.EndLine();
  dialogue.console.ClearScreen();
}

}  // namespace vantorel
