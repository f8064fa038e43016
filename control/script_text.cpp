/*
 * Converts texts between the file's one-byte characters and what scripts write and read. On the
 * way in, ReadScriptText trims the value and takes it raw or through Unquoted; both turn
 * characters into file bytes with TakeCharacter, and the limits of the file are checked last, on
 * those bytes. On the way out, LocaleText, KeysText and JsonText work byte by byte, KeysText
 * choosing quotes and escapes that Unquoted can undo. A refusal travels back as a reason beside an
 * empty optional.
 */
#include "control/script_text.h"

#include <array>
#include <cstdint>

#include "config/field_reader.h"
#include "console/code_page.h"
#include "control/escaped_text.h"

namespace vantorel {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// A control-Z ends the file where it stands, in a text as anywhere: no form of a value, raw or
// escaped, can put one into a text.
constexpr unsigned char controlZ = 0x1A;
constexpr const char* controlZRefusal =
    "a control-Z, which ends the file where it stands: no text can hold it";

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

// A byte that the bytes form writes escaped: the controls, and those that 8-bit terminals take
// as controls.
bool IsEscapedInBytes(unsigned char byte) {
  return IsControl(byte) || (byte >= 128 && byte < 160);
}

// Writes exactly two digits, as many as Unquoted reads: byte 0x1B becomes \x1B, and a digit that
// follows in the text is not drawn into the escape.
void AppendEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += hexDigits[byte >> 4];
  out += hexDigits[byte & 15];
}

// One character of a value in the locale's encoding, decoded: its code point and length, or a
// length of 0 where the bytes are no character of that encoding.
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};

// `text` must not be empty. For the bytes C3 A9 the length is 2, the first byte gives 3, and 3 *
// 64 + 0x29 makes U+00E9.
Decoded DecodeUtf8(std::string_view text) {
  // Without the cast, a byte from 0x80 up would be negative where char is signed, and the range
  // tests below would misjudge it.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1};
  std::size_t length = first >= 0xF0 && first < 0xF5 ? 4
                       : first >= 0xE0               ? 3
                       : first >= 0xC2               ? 2
                                                     : 0;
  // Bytes from 0xF5 up also pass the 0xE0 test above and come out as 3, so they are ruled out
  // here.
  if (first >= 0xF5) length = 0;
  if (length == 0 || text.size() < length) return {};
  // Shifting the mask by the length drops the marker bits: 0x1F is left for two bytes, 0x0F for
  // three, 0x07 for four.
  char32_t code = first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length, the least code that needs that many bytes. E0 80 AF decodes to 0x2F, below
  // 0x800, and is refused as an overlong form; surrogates and codes past 0x10FFFF are refused too.
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// The byte of the code page's upper half that shows `code`, or nothing.
std::optional<unsigned char> UpperHalfByte(char32_t code) {
  // Built on the first call and kept, so later calls only search it. Characters below 0x80 never
  // get here, as TakeCharacter stores them directly.
  static const auto table = [] {
    std::array<char32_t, 128> codes{};
    for (int byte = 128; byte < 256; ++byte) {
      codes[byte - 128] = CodePage437(static_cast<unsigned char>(byte));
    }
    return codes;
  }();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == code) return static_cast<unsigned char>(128 + i);
  }
  return std::nullopt;
}

std::string Hex(char32_t code) {
  std::string text = "U+";
  // Four digits at least, six above 0xFFFF: U+20AC, but U+01F600.
  for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
    text += hexDigits[(code >> shift) & 15];
  return text;
}

// Appends the file byte of the next character of `text` (in the locale's encoding) and gives how
// many characters it took; 0 with `reason` where the character cannot be stored.
std::size_t TakeCharacter(std::string_view text, TextEncoding encoding, std::string& out,
                          std::string& reason) {
  const auto first = static_cast<unsigned char>(text.front());
  // Tested before the other controls, whose advice to write an escape would be wrong here:
  // ReadScriptText refuses an escaped control-Z as well.
  if (first == controlZ) {
    reason = controlZRefusal;
    return 0;
  }
  if (IsControl(first)) {
    reason = "a raw control character (write it as \\x" + std::string(1, hexDigits[first >> 4]) +
             hexDigits[first & 15] + " inside double quotes)";
    return 0;
  }
  if (encoding == TextEncoding::bytes || first < 0x80) {
    out += static_cast<char>(first);
    return 1;
  }
  const Decoded decoded = DecodeUtf8(text);
  if (decoded.length == 0) {
    reason = "not valid UTF-8, the locale's encoding";
    return 0;
  }
  const std::optional<unsigned char> byte = UpperHalfByte(decoded.code);
  if (!byte) {
    reason = "the character " + Hex(decoded.code) + " is not in the file's code page";
    return 0;
  }
  out += static_cast<char>(*byte);
  // The count is of input bytes, not of stored ones: U+00E9 takes two bytes of `text` and adds one
  // to `out`.
  return decoded.length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A quoted value after its opening quote, its escapes read, up to its closing quote, which ends
// the value.
std::optional<std::string> Unquoted(std::string_view inside, TextEncoding encoding,
                                    std::string& reason) {
  std::string bytes;
  for (;;) {
    if (inside.empty()) {
      reason = "a quoted value must end in its closing double quote";
      return std::nullopt;
    }
    if (inside.front() == '"') {
      // Blanks after the closing quote are no obstacle, since ReadScriptText has trimmed the value
      // before.
      if (inside.size() == 1) return bytes;
      reason = "nothing may follow the closing double quote of a quoted value";
      return std::nullopt;
    }
    if (inside.front() != '\\') {
      const std::size_t taken = TakeCharacter(inside, encoding, bytes, reason);
      if (taken == 0) return std::nullopt;
      inside.remove_prefix(taken);
      continue;
    }
    if (inside.size() >= 2 && (inside[1] == '\\' || inside[1] == '"')) {
      bytes += inside[1];
      inside.remove_prefix(2);
    } else if (inside.size() >= 4 && inside[1] == 'x' && HexValue(inside[2]) >= 0 &&
               HexValue(inside[3]) >= 0) {
      // The escape names a byte of the file itself, so it skips the code page and means the same
      // in either encoding: \x41 stores 4 * 16 + 1 = 65.
      bytes += static_cast<char>(HexValue(inside[2]) * 16 + HexValue(inside[3]));
      inside.remove_prefix(4);
    } else {
      reason = "an unknown escape (a quoted value knows \\\\, \\\" and \\xNN)";
      return std::nullopt;
    }
  }
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // A blank text has to leave here, because substr throws when its start lies past the end.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

TextEncoding LocaleEncoding() {
  return LocaleIsUtf8() ? TextEncoding::utf8 : TextEncoding::bytes;
}

std::string LocaleText(std::string_view bytes, TextEncoding encoding, bool forTerminal) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (encoding == TextEncoding::utf8) {
      text += VisibleText(byte, true);
    } else if (forTerminal && IsEscapedInBytes(byte)) {
      // Reached in the bytes form only; other output there, such as a pipe, gets the bytes
      // unchanged.
      AppendEscape(text, byte);
    } else {
      text += c;
    }
  }
  return text;
}

std::string KeysText(std::string_view bytes, TextEncoding encoding) {
  // The test for an empty text must come first, as front and back need a character. Outer spaces
  // would be trimmed on reading, and a leading quote would be taken for an opening one.
  bool quoted = bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ' ||
                bytes.front() == '"' || bytes.find_first_of(",\t") != std::string_view::npos;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    quoted =
        quoted || IsControl(byte) || (encoding == TextEncoding::bytes && IsEscapedInBytes(byte));
  }
  if (!quoted) return LocaleText(bytes, encoding, false);
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash is doubled only between quotes, because a raw value takes it literally: A\B goes
    // out as it stands, but with a trailing space it becomes "A\\B ".
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (IsControl(byte) || (encoding == TextEncoding::bytes && IsEscapedInBytes(byte))) {
      AppendEscape(text, byte);
    } else {
      text += LocaleText({&c, 1}, encoding, false);
    }
  }
  return text + "\"";
}

std::string JsonText(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    // Takes no encoding, unlike KeysText: the result is UTF-8 whatever the locale.
    if (c == '\\' || c == '"') text += '\\';
    text += VisibleText(static_cast<unsigned char>(c), true);
  }
  return text + "\"";
}

TextValue ReadScriptText(std::string_view value, TextEncoding encoding) {
  const std::string_view text = Trimmed(value);
  std::string reason;
  std::optional<std::string> bytes;
  if (!text.empty() && text.front() == '"') {
    bytes = Unquoted(text.substr(1), encoding, reason);
  } else {
    // Starts as an empty string, so a blank value is an empty text and not a refusal.
    bytes.emplace();
    for (std::string_view rest = text; !rest.empty();) {
      const std::size_t taken = TakeCharacter(rest, encoding, *bytes, reason);
      if (taken == 0) {
        // Drops the characters already converted, so that a refused value never comes back in
        // part.
        bytes.reset();
        break;
      }
      rest.remove_prefix(taken);
    }
  }
  if (!bytes) return {std::nullopt, reason};
  // Only an escape such as \x1A can bring one this far; TakeCharacter stops a raw one.
  if (bytes->find(static_cast<char>(controlZ)) != std::string::npos) {
    return {std::nullopt, controlZRefusal};
  }
  // Catches a quote inside a raw value as well as one written \" or \x22, which Unquoted accepts.
  if (bytes->find('"') != std::string::npos) {
    return {std::nullopt, "a double quote, which the file cannot hold in a text"};
  }
  // Measured in file bytes after conversion, so a text of 254 accented letters fits although its
  // UTF-8 form is 508 bytes long.
  if (bytes->size() > maxFieldLength - 1) {
    return {std::nullopt, "longer than the " + std::to_string(maxFieldLength - 1) +
                              " characters that the file reads back whole"};
  }
  return {bytes, {}};
}

}  // namespace vantorel
