#include "script/escaped_text.h"

namespace vantorel {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool IsPrintableAscii(unsigned char byte) {
  return byte >= 32 && byte <= 126;
}

}  // namespace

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
      text += "\\x";
      text += hexDigits[byte >> 4];
      text += hexDigits[byte & 15];
    }
  }
  return text;
}

std::string ShellWord(std::string_view bytes) {
  enum class Open { none, quoted, escaped } open = Open::none;
  std::string word;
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
      word += "\\x";
      word += hexDigits[byte >> 4];
      word += hexDigits[byte & 15];
    }
  }
  if (bytes.empty()) enter(Open::quoted);
  enter(Open::none);
  return word;
}

}  // namespace vantorel
