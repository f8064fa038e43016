/*
 * Builds the names that messages print; failure lines and the callback both go through ShownPath,
 * so they name a file alike.
 */
#include "script/shown_names.h"

#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/escaped_text.h"
#include "storage/path_name.h"

namespace vantorel {

std::string ShownText(std::string_view text, const TextEncoding& encoding) {
  constexpr std::size_t longest = 80;
  return MessageText(text, encoding, longest);
}

std::string ShownDirectory(const std::vector<std::string>& directories) {
  std::string shown;
  for (const std::string& directory : directories) {
    // An absolute directory starts the path over: a, b, /c, d gives a, a/b, /c, /c/d in turn.
    shown = shown.empty() || directory.starts_with('/') ? directory : JoinedPath(shown, directory);
  }
  return shown;
}

std::string ShownPath(const ScriptContext& context, std::string_view name) {
  if (context.shownDirectory.empty() || name.starts_with('/')) return EscapedText(name);
  // Escaped after joining, so that the directory's characters are covered too.
  return EscapedText(JoinedPath(context.shownDirectory, std::string(name)));
}

std::string LoadFailureLine(const ScriptContext& context, const ObservedLoad& load) {
  // The reason is looked up by the raw name; only the printed one is escaped.
  return FailureLine(load, NotOpenedReason(context.files, load.name, load),
                     ShownPath(context, load.name));
}

std::function<std::string(std::string_view)> PathsShown(const ScriptContext& context) {
  // Captured by reference: `context` must outlive the returned function.
  return [&context](std::string_view name) { return ShownPath(context, name); };
}

}  // namespace vantorel
