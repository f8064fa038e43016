#pragma once
// The one place that decides what a failure does.

#include "config/failure.h"
#include "editors/dialogue.h"

namespace vantorel {

enum class FailureOutcome {
  continueDialogue,  // the missing file is to be created: go on with RunDialogue
  reported,          // the failure report is written: the program ends
};

// A missing "QKT.CNF" asks whether to create it; every other failure writes the one-line report.
FailureOutcome HandleFailure(Dialogue& dialogue, const Failure& failure);

// The report alone: the code in free number format, the next print zone, "in line#", the
// location in free number format, a line end.
void WriteFailureReport(Console& console, const Failure& failure);

}  // namespace vantorel
