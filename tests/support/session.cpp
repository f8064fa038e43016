/*
 * Runs the program on `dialogue` and passes back only the result's status.
 */
#include "tests/support/session.h"

namespace vantorel::testing {

ExitStatus Session::Run() {
  return RunProgram(dialogue).status;
}

}  // namespace vantorel::testing
