#pragma once
// The spine of a run: the title screen, loading, the dialogue, and the ways a run ends.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/save_file.h"
#include "editors/dialogue.h"
#include "storage/directory_lock.h"

namespace vantorel {

enum class ExitStatus : int { saved = 0, failureReported = 1, usage = 2, operatorBreak = 130 };

// How long the title screen stands before the file is read.
inline constexpr std::chrono::milliseconds titlePause{300};

void ShowTitleScreen(Console& console);

// The editors of category `selector` in their order, on the screen as it stands: 1 the global
// defaults; 2 the couplers, then the taps; 3 the bridgers and modules, then the stations, levels
// and forward equalizers. Any other selector runs nothing.
void RunCategory(Dialogue& dialogue, int selector);

// The order of the dialogue: clears the screen and runs the mode menu; in review-all mode
// categories 1, 2 and 3 on the same screen, in menu mode the category menu and the category it
// selects until it selects the save; then the save. Gives what the save reports.
SaveFileResult RunDialogue(Dialogue& dialogue);

// How a run ended: its exit status, what its save reported, and the rows it leaves for the user
// to read once the terminal is given back (the save's confirmation, or the last screen with the
// failure report).
struct RunEnd {
  ExitStatus status = ExitStatus::saved;
  SaveFileResult saved{};
  std::vector<std::string> rowsToKeep;
};

// A whole run from the title screen to its end: saved, or a failure reported. Every failure is
// handed to HandleFailure here. OperatorBreak, InputEnded and TerminationSignal pass through to
// the caller, which ends the run without a report. A `lock`, when given, is taken just before
// the load and kept for the rest of the run; another run holding it is a load failure. A
// `loaded`, when given, receives the record as the dialogue begins with it (as loaded, or
// all-zero for a file to be created), so that the caller can tell what the run has changed.
// While another run holds the lock, the title screen stands for up to `lockPatience` (the
// operator may break off meanwhile) before the run reports it. A `keptOutBy`, when given,
// receives who held the lock at the run's last try where it did not get it, whichever way the
// run then ends, so that the caller can name that run.
RunEnd RunProgram(Dialogue& dialogue, DirectoryLock* lock = nullptr, SystemConfig* loaded = nullptr,
                  std::chrono::steady_clock::duration lockPatience = {},
                  std::optional<LockHolder>* keptOutBy = nullptr);

}  // namespace vantorel
