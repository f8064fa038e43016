#pragma once
// The texts of the file as scripts see them: in the locale's encoding on the command line, in
// KEY=VALUE lines and in JSON, and back from a script's value into the file's code page (the one
// the screen shows). Scripts are told of what a text cannot hold, never mended.

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// The locale's encoding: UTF-8, or bytes taken as they are (the C locale and every other one).
enum class TextEncoding { bytes, utf8 };

TextEncoding LocaleEncoding();  // of LC_CTYPE, once setlocale has been called

// A text as --get prints it: through the code page into UTF-8, or its bytes as they are; for a
// terminal, a control byte of the bytes form is shown escaped ("\x1B").
std::string LocaleText(std::string_view bytes, TextEncoding encoding, bool forTerminal);

// A text as KEY=VALUE lines hold it: as it stands where a script's value reads back to the same
// bytes, otherwise between double quotes, with "\\", "\"" and "\xNN" for control bytes.
std::string KeysText(std::string_view bytes, TextEncoding encoding);

// A JSON string: the bytes through the code page into UTF-8, quote and backslash escaped.
std::string JsonText(std::string_view bytes);

// A script's value for a text: blanks around it dropped; a value in double quotes reads its
// escapes. Refused: a character the code page cannot hold, a double quote, a raw control
// character, more than 254 characters.
struct TextValue {
  std::optional<std::string> bytes;
  std::string reason;
};
TextValue ReadScriptText(std::string_view value, TextEncoding encoding);

}  // namespace vantorel
