#pragma once
// --edit: every setting of "QKT.CNF" as KEY=VALUE lines in a form that the operator's editor
// opens, read back as --load reads key lines and saved in one save, all under the run lock. A
// form with refused values is opened again with the refusals at its top where the operator can
// answer, and kept otherwise; nothing is saved until every value is accepted. What comes back is
// taken only where it is the operator's own regular file (script/edit_form).

#include <functional>
#include <string>
#include <vector>

#include "config/private_place.h"
#include "script/script.h"
#include "storage/file_system.h"

namespace vantorel {

// The name of form `number`: "QKTCNF.EDT" for 0, then "QKTCNF1.EDT", "QKTCNF2.EDT", ...
std::string EditFormName(int number);

// How the editor's run ended.
struct EditorEnd {
  bool started = true;  // false: no editor could be started
  int status = 0;       // its exit status
  int signal = 0;       // the signal that ended it, or 0
  // A signal that asked this process to end while the editor ran (a hang-up, a termination, a
  // break or quit that another process sent), which was passed on to the editor; 0 for none.
  int endSignal = 0;
};

// The operator's answer to "Edit again? [Y/n]".
struct EditAnswer {
  bool again = false;
  int endSignal = 0;  // a break or termination while it was awaited; 0 for none
  // The signal came from another process (kill), not from the terminal: a break or quit so sent
  // ends the run as a termination does.
  bool sentByProcess = false;
};

// What the edit needs of the world around it.
struct EditHooks {
  // Runs the operator's editor on the form at `path` and waits for it to end.
  std::function<EditorEnd(const std::string& path)> runEditor;
  // Shows the operator the refusals of a form at once (standard error), before askAgain.
  std::function<void(const std::string& lines)> tell;
  // Asks the operator whether to edit the form again.
  std::function<EditAnswer()> askAgain;
  bool inputIsTerminal = false;
  // Where the form goes when the working directory refuses it, in the order tried.
  std::vector<PrivatePlace> spares;
};

ScriptOutcome EditSettings(const Options& options, ScriptContext& context, const EditHooks& hooks);

}  // namespace vantorel
