/*
 * Stamps the record before handing it to the save, which therefore sees the new stamp line; a save
 * that throws skips both confirmation and screen clear.
 */
#include "editors/save_config.h"

#include "config/save_history.h"

namespace vantorel {

SaveFileResult SaveConfig(Dialogue& dialogue) {
  dialogue.config.stampLine = StampLine(dialogue.today(), dialogue.config.systemFile);
  const SaveFileResult saved = SaveWithHistory(dialogue.files, dialogue.config, dialogue.loaded,
                                               ThisRun(VersionKind::dialogue));
  dialogue.console.PrintText(savedConfirmation);
  dialogue.console.EndLine();
  dialogue.console.ClearScreen();
  return saved;
}

}  // namespace vantorel
