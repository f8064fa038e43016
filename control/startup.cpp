#include "control/startup.h"

#include <unistd.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/save_file.h"
#include "control/handle_failure.h"
#include "control/menus.h"
#include "editors/editors.h"
#include "editors/save_config.h"
#include "script/change_base.h"
#include "script/run_lock.h"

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

namespace {

// The run `end` so far, ended by a failure report: with the rows the last screen shows.
RunEnd Reported(const Console& console, RunEnd end) {
  end.status = ExitStatus::failureReported;
  end.reason = EndReason::reported;
  end.rowsToKeep = console.screen().RowsInUse();
  return end;
}

// Takes the run lock, waiting on the title screen while another run holds it, at most
// `patience`; the operator's break or a termination signal ends the wait. Who kept the run out
// goes to `keptOutBy`. True once taken.
bool TakeWaiting(Console& console, DirectoryLock& lock,
                 std::chrono::steady_clock::duration patience,
                 std::optional<LockHolder>& keptOutBy) {
  keptOutBy = lock.TakeWaiting(patience, [&](std::chrono::steady_clock::duration span) {
    console.Pause(std::chrono::ceil<std::chrono::milliseconds>(span));
    console.CheckInterrupts();
  });
  return !keptOutBy;
}

}  // namespace

void RunCategory(Dialogue& dialogue, int selector) {
  for (Editor editor : CategoryEditors(selector)) Edit(dialogue, editor);
}

SaveFileResult RunDialogue(Dialogue& dialogue) {
  Console& console = dialogue.console;
  console.ClearScreen();
  if (ModeMenu(console) == Mode::reviewAll) {
    for (int category = 1; category <= categoryCount; ++category) RunCategory(dialogue, category);
  } else {
    for (int selector = CategoryMenu(console); selector != saveSelector;
         selector = CategoryMenu(console)) {
      RunCategory(dialogue, selector);
    }
  }
  return SaveConfig(dialogue);
}

RunEnd RunProgram(Dialogue& dialogue, DirectoryLock* lock,
                  std::chrono::steady_clock::duration lockPatience) {
  RunEnd end;  // what is known of the run as it goes: who kept it out, what it began with
  try {
    ShowTitleScreen(dialogue.console);
    dialogue.console.Pause(titlePause);
    try {
      // Nothing is locked, read or made through a link that the save would not follow.
      if (const std::optional<RefusedLink> refused = LinkRefusedToWrite(dialogue.files)) {
        end.refusedBy = LinkRefusalAtLoad(*refused);
        HandleFailure(dialogue, end.refusedBy->failure);
        return Reported(dialogue.console, std::move(end));
      }
      if (lock != nullptr) {
        // Kept out by another run: reported as a "QKT.CNF" that may not be opened.
        if (!TakeWaiting(dialogue.console, *lock, lockPatience, end.keptOutBy)) {
          HandleFailure(dialogue, LockRefusal());
          return Reported(dialogue.console, std::move(end));
        }
        // Only a run that holds the directory may clear what ended runs left in it.
        RemoveWhatEndedRunsLeft(dialogue.files, *lock, ::geteuid());
      }
      LoadedConfig load = LoadConfigFile(dialogue.files);
      dialogue.config = std::move(load.config);
      dialogue.loaded = load.file;
    } catch (const Failure& failure) {
      if (HandleFailure(dialogue, failure) == FailureOutcome::reported) {
        return Reported(dialogue.console, std::move(end));
      }
      dialogue.loaded = LoadedFile{};  // the file is to be created: there was none
    }
    end.atStart = dialogue.config;
    try {
      end.saved = RunDialogue(dialogue);
      // Saved, but not known to be on disk: a status that a script can tell from success.
      if (end.saved.directorySyncError != 0) end.status = ExitStatus::notOnDisk;
      end.rowsToKeep = {std::string(savedConfirmation)};
      return end;
    } catch (const Failure& failure) {
      // A link put under "QKT.CNF" since the load, which the save refused to follow, is named.
      if (failure.code == FailureCode::pathFileAccessError) {
        const std::optional<RefusedLink> refused = LinkRefusedToWrite(dialogue.files);
        if (refused && refused->link == failure.path)
          end.refusedBy = LinkRefusal{failure, *refused};
      }
      HandleFailure(dialogue, failure);  // only the load's failure may go on
      return Reported(dialogue.console, std::move(end));
    }
  } catch (const OperatorBreak& caught) {
    end.reason = caught.inInput ? EndReason::breakInInput : EndReason::operatorBreak;
  } catch (const InputEnded&) {
    end.reason = EndReason::inputEnded;
  } catch (const TerminationSignal& caught) {
    end.reason = EndReason::signal;
    end.signal = caught.signal;
  }
  // The operator's break, the end of the input and an ending signal end the run unsaved.
  end.status = ExitStatus::operatorBreak;
  return end;
}

}  // namespace vantorel
