/*
 * Decides whether a failure ends the program or lets the dialogue go on: one kind is put to the
 * operator as a question, and the rest go straight to the report.
 */
#include "control/handle_failure.h"

#include "config/config_fields.h"
#include "config/config_file.h"

namespace vantorel {

namespace {

// The one failure that is offered a way on: "QKT.CNF" missing when it is opened at start.
bool IsMissingConfigFile(const Failure& failure) {
  return failure == Failure{FailureCode::fileNotFound, fileOpenLocation};
}

bool IsYes(const Key& key) {
  // The kind is tested first, so a key that is not a character never counts as yes.
  return key.kind == Key::Kind::character && (key.character == 'Y' || key.character == 'y');
}

}  // namespace

void WriteFailureReport(Console& console, const Failure& failure) {
  console.PrintNumber(static_cast<Real>(static_cast<int>(failure.code)));
  console.NextZone();
  console.PrintText("in line#");
  console.PrintNumber(static_cast<Real>(failure.location));
  console.EndLine();
}

FailureOutcome HandleFailure(Dialogue& dialogue, const Failure& failure) {
  Console& console = dialogue.console;
  if (IsMissingConfigFile(failure)) {
    console.PrintText("The Configuration file does not reside on the");
    console.EndLine();
    console.PrintText("currently logged drive/disk.");
    console.EndLine();
    console.PrintText("Would you like to create a configuration file ");
    if (IsYes(console.WaitAnswerKey())) return FailureOutcome::continueDialogue;
  }
  // Also reached when the question gets any key but Y or y, so declining ends in the report.
  WriteFailureReport(console, failure);
  return FailureOutcome::reported;
}

}  // namespace vantorel
