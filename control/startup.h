#pragma once
// The spine of a run: the title screen, loading, the dialogue, and the ways a run ends.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/save_file.h"
#include "editors/dialogue.h"
#include "script/exit_status.h"
#include "script/link_refusal.h"
#include "storage/directory_lock.h"

namespace vantorel {

// How long the title screen stands before the file is read.
inline constexpr std::chrono::milliseconds titlePause{300};

void ShowTitleScreen(Console& console);

// The editors of category `selector` (CategoryEditors) in their order, on the screen as it
// stands. Any other selector runs nothing.
void RunCategory(Dialogue& dialogue, int selector);

// The order of the dialogue: clears the screen and runs the mode menu; in review-all mode
// categories 1, 2 and 3 on the same screen, in menu mode the category menu and the category it
// selects until it selects the save; then the save. Gives what the save reports.
SaveFileResult RunDialogue(Dialogue& dialogue);

// Why a run ended.
enum class EndReason {
  saved,          // the save completed (its directory synced or not: see the status)
  reported,       // a failure report ended it
  operatorBreak,  // Ctrl+C: the operator's own end, nothing kept
  breakInInput,   // a break byte (code 3) in input that is no terminal's keys
  inputEnded,     // the input ran out while a key was awaited
  signal,         // SIGTERM, SIGHUP or SIGQUIT, to be raised again once the run is wound up
};

// How a run ended, for its caller to act on: the exit status and why; the signal to raise again;
// what its save reported; the rows it leaves for the user to read once the terminal is given back
// (the save's confirmation, or the last screen with the failure report); the record as the
// dialogue began with it (as loaded, or all-zero for a file to be created), so that the caller
// can tell what the run changed; who held the lock where the run did not get it; and the link of
// "QKT.CNF" that refused the run, where one did.
struct RunEnd {
  ExitStatus status = ExitStatus::saved;
  EndReason reason = EndReason::saved;
  int signal = 0;
  SaveFileResult saved{};
  std::vector<std::string> rowsToKeep;
  SystemConfig atStart{};
  std::optional<LockHolder> keptOutBy;
  std::optional<LinkRefusal> refusedBy;
};

// A whole run from the title screen to its end. Every failure is handed to HandleFailure here;
// the operator's break, the end of the input and an ending signal end the run without a report.
// A `lock`, when given, is taken just before the load and kept for the rest of the run; another
// run holding it is a load failure, after the title screen has stood for up to `lockPatience`
// (the operator may break off meanwhile). A "QKT.CNF" whose links a run that writes does not
// follow is a load failure before the lock is taken, as the failure of the save is that refuses
// one put there since.
RunEnd RunProgram(Dialogue& dialogue, DirectoryLock* lock = nullptr,
                  std::chrono::steady_clock::duration lockPatience = {});

}  // namespace vantorel
