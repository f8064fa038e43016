#pragma once
// The spine of a run: the title screen, loading, the dialogue, and the ways a run ends.

#include <chrono>

#include "editors/dialogue.h"

namespace vantorel {

enum class ExitStatus : int { saved = 0, failureReported = 1, usage = 2, operatorBreak = 130 };

// How long the title screen stands before the file is read.
inline constexpr std::chrono::milliseconds titlePause{300};

void ShowTitleScreen(Console& console);

// Clears the screen and runs the mode menu, then the categories in review-all mode or the
// category menu; returns when the save has ended the run.
void RunDialogue(Dialogue& dialogue);

class DirectoryLock;  // control/run_lock.h

// A whole run from the title screen to its end: saved, or a failure reported. Every failure is
// handed to HandleFailure here. OperatorBreak, InputEnded and TerminationSignal pass through to
// the caller, which ends the run without a report. A `lock`, when given, is taken just before
// the load and kept for the rest of the run; another run holding it is a load failure. A
// `loaded`, when given, receives the record as the dialogue begins with it (as loaded, or
// all-zero for a file to be created), so that the caller can tell what the run has changed.
ExitStatus RunProgram(Dialogue& dialogue, DirectoryLock* lock = nullptr,
                      SystemConfig* loaded = nullptr);

}  // namespace vantorel
