#include "control/startup.h"

#include "config/config_file.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "control/handle_failure.h"
#include "control/menus.h"
#include "control/run_lock.h"
#include "editors/editors.h"

namespace vantorel {

void ShowTitleScreen(Console& console) {
  console.ClearScreen();
  int row = 4;
  for (const char* line :
       {"Vantorel System Configuration Utility", "This Utility requires a QKT.CNF file",
        "If it is not available you have the option", "of Creating it or ending the utility."}) {
    console.SetCursor(row++, 20);
    console.PrintText(line);
    console.EndLine();
  }
  console.EndLine();
}

void RunDialogue(Dialogue& dialogue) {
  dialogue.console.ClearScreen();
  if (ModeMenu(dialogue) == Mode::reviewAll) {
    EditGlobalDefaults(dialogue);  // goes on through every category into the save
  } else {
    CategoryMenu(dialogue);
  }
}

ExitStatus RunProgram(Dialogue& dialogue, DirectoryLock* lock, SystemConfig* loaded) {
  try {
    ShowTitleScreen(dialogue.console);
    dialogue.console.Pause(titlePause);
    if (lock != nullptr) {
      lock->Take();
      // Only a run that holds the directory may clear what ended runs left in it.
      if (lock->Held()) RemoveStaleTemporaries(dialogue.files);
    }
    LoadedConfig load = LoadConfigFile(dialogue.files);
    dialogue.config = std::move(load.config);
    dialogue.loaded = load.file;
  } catch (const Failure& failure) {
    if (HandleFailure(dialogue, failure) == FailureOutcome::reported) {
      return ExitStatus::failureReported;
    }
    dialogue.loaded = LoadedFile{};  // the file is to be created: there was none
  }
  if (loaded != nullptr) *loaded = dialogue.config;
  for (;;) {
    try {
      RunDialogue(dialogue);
      return ExitStatus::saved;
    } catch (const Failure& failure) {
      if (HandleFailure(dialogue, failure) == FailureOutcome::reported) {
        return ExitStatus::failureReported;
      }
    }
  }
}

}  // namespace vantorel
