/*
 * Writes arbitrary bytes as printable ASCII in two notations, one for messages and one for a
 * shell's command line, which share the \xNN escape.
 */
#include "script/escaped_text.h"

namespace vantorel {

namespace {

bool IsPrintableAscii(unsigned char byte) {
  return byte >= 32 && byte <= 126;
}

}  // namespace

char HexDigit(unsigned value) {
  // The mask keeps the index below 16, so a whole byte may be passed: 0xE9 gives 9, and shifted by
  // four first, E.
  return "0123456789ABCDEF"[value & 15];
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += HexDigit(byte >> 4);
  out += HexDigit(byte);
}

std::string EscapedText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (IsPrintableAscii(byte)) {
      text += c;
    } else {
      AppendByteEscape(text, byte);
    }
  }
  return text;
}

std::string ShellWord(std::string_view bytes) {
  enum class Open { none, quoted, escaped } open = Open::none;
  std::string word;
  // Both quoted forms close with a single quote. Closing the escaped form before printable text
  // also keeps a following digit out of the \xNN: a newline and then 7 gives $'\x0A''7'.
  const auto enter = [&](Open form) {
    if (open == form) return;
    if (open != Open::none) word += '\'';
    if (form == Open::quoted) word += '\'';
    if (form == Open::escaped) word += "$'";
    open = form;
  };
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      enter(Open::none);
      word += "\\'";
    } else if (IsPrintableAscii(byte)) {
      enter(Open::quoted);
      word += c;
    } else {
      enter(Open::escaped);
      AppendByteEscape(word, byte);
    }
  }
  // Without this an empty argument would vanish from the command line; it becomes ''.
  if (bytes.empty()) enter(Open::quoted);
  enter(Open::none);
  return word;
}

}  // namespace vantorel
