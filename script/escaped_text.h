#pragma once
// Bytes from a file or a command line made safe to print on a terminal.

#include <string>
#include <string_view>

namespace vantorel {

// Printable ASCII as itself, except that a backslash becomes "\\" and a double quote "\"";
// every other byte, a control byte or one from 128 up, becomes "\xNN" (two upper-case hex
// digits). What comes out never holds a control sequence and reads back unambiguously.
std::string EscapedText(std::string_view bytes);

// The one escape of a byte: "\xNN", two upper-case hex digits, appended to `out`.
void AppendByteEscape(std::string& out, unsigned char byte);

// The upper-case hex digit of `value`'s low four bits.
char HexDigit(unsigned value);

// The bytes as one word that a shell reads back to the same bytes, safe to print on a terminal:
// printable ASCII in single quotes (a single quote as \'), every other byte as $'\xNN', which
// bash, zsh, ksh and the POSIX shells of 2024 read.
std::string ShellWord(std::string_view bytes);

}  // namespace vantorel
