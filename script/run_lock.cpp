/*
 * Words the refusal of a run that finds the run lock held, as a failure and as a line for standard
 * error.
 */
#include "script/run_lock.h"

#include "config/config_fields.h"
#include "config/config_file.h"
#include "script/escaped_text.h"

namespace vantorel {

Failure LockRefusal() {
  return {FailureCode::pathFileAccessError, fileOpenLocation, 0, configFileName};
}

std::string LockRefusalLine(const LockHolder& holder) {
  const std::string where = holder.directory == "."
                                ? "this directory"
                                : "the directory '" + EscapedText(holder.directory) + "', where " +
                                      configFileName + " leads";
  // Without a process id the line still names the directory; with id 412 and "." it reads "another
  // run (process 412) holds this directory".
  const std::string who =
      holder.pid ? "process " + std::to_string(*holder.pid) : "a process the system does not name";
  return "vantorel-config: another run (" + who + ") holds " + where + "; nothing was changed\n";
}

}  // namespace vantorel
