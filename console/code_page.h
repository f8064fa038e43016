#pragma once
// How the bytes of the console's 8-bit character set appear on a host terminal: code page 437,
// with the classic glyphs standing in for the control codes, so that no byte from a file ever
// reaches the terminal as a control code.

#include <string>

namespace vantorel {

// The Unicode code point that shows `byte`; printable for every byte (0x1B is an arrow, not ESC).
char32_t CodePage437(unsigned char byte);

// True when the character set of the current LC_CTYPE locale is UTF-8.
bool LocaleIsUtf8();

// What a terminal is sent to show `byte`: printable ASCII (32 to 126) as itself; any other byte
// as the UTF-8 of its code page glyph when `utf8`, otherwise as "?".
std::string VisibleText(unsigned char byte, bool utf8);

}  // namespace vantorel
