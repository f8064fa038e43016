/*
 * Stamps the record before writing it, and confirms on the console only afterwards, so a save that
 * throws shows no confirmation.
 */
#include "editors/save_config.h"

namespace vantorel {

SaveFileResult SaveConfig(Dialogue& dialogue) {
  dialogue.config.stampLine = StampLine(dialogue.today(), dialogue.config.systemFile);
  const SaveFileResult saved = SaveConfigFile(dialogue.files, dialogue.config, dialogue.loaded);
  dialogue.console.PrintText(savedConfirmation);
  dialogue.console.EndLine();
  dialogue.console.ClearScreen();
  return saved;
}

}  // namespace vantorel
