/*
 * Turns any bytes into printable ASCII, so that byte 10 comes out as \x0A.
 */
#include "control/escaped_text.h"

namespace vantorel {

std::string EscapedText(std::string_view bytes) {
  constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Unsigned, since a negative char would index hexDigits out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 32 && byte <= 126) {
      text += c;
    } else {
      text += "\\x";
      text += hexDigits[byte >> 4];
      text += hexDigits[byte & 15];
    }
  }
  return text;
}

}  // namespace vantorel
