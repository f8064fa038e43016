#pragma once
// Files and texts as the messages of a command name them: by the path that -C led to, escaped,
// in the locale's encoding.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/observed_load.h"
#include "script/script_context.h"
#include "script/script_text.h"

namespace vantorel {

// The path of -C's directories as messages show the files in them: each relative one taken from
// the one before, an absolute one for itself; empty where there are none.
std::string ShownDirectory(const std::vector<std::string>& directories);

// The file `name` of the working directory as messages name it: by the path that -C led to,
// escaped.
std::string ShownPath(const ScriptContext& context, std::string_view name);

// A text from a command line or a file as a message shows it: in the locale's encoding, what
// cannot be shown escaped, and cut after its first 80 characters.
std::string ShownText(std::string_view text, const TextEncoding& encoding);

// A failed load's line, the file named as the operator named it; for one that is no regular
// file, what stands there is the reason rather than the system's error.
std::string LoadFailureLine(const ScriptContext& context, const ObservedLoad& load);

// A name as the messages of `context` show it.
std::function<std::string(std::string_view)> PathsShown(const ScriptContext& context);

}  // namespace vantorel
