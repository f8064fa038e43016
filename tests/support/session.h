#pragma once
// A whole run of the program in-process, from its title screen, in a dialogue session's
// surroundings (tests/support/dialogue_session.h).

#include <string_view>

#include "control/startup.h"
#include "tests/support/dialogue_session.h"

namespace vantorel::testing {

struct Session : DialogueSession {
  using DialogueSession::DialogueSession;

  // The whole program from its title screen; an input that ends first counts as a break.
  ExitStatus Run();
};

}  // namespace vantorel::testing
