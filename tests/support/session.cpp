/*
 * Turns InputEnded into an operatorBreak status; other exceptions leaving RunProgram pass through.
 */
#include "tests/support/session.h"

namespace vantorel::testing {

ExitStatus Session::Run() {
  try {
    return RunProgram(dialogue).status;
  } catch (const InputEnded&) {
    return ExitStatus::operatorBreak;
  }
}

}  // namespace vantorel::testing
