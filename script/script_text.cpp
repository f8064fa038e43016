#include "script/script_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/config_keys.h"
#include "config/field_reader.h"
#include "console/code_page.h"
#include "script/escaped_text.h"

namespace vantorel {

namespace {

// A control-Z ends the file where it stands, in a text as anywhere: no form of a value, raw or
// escaped, can put one into a text.
constexpr char32_t controlZ = 0x1A;
constexpr const char* controlZRefusal =
    "a control-Z, which ends the file where it stands: no text can hold it";
// A NUL byte is what a crash or a full disk leaves in a file: a load takes it for damage.
constexpr const char* nulRefusal = "a NUL byte, which a load takes for a damaged file";

bool IsControl(char32_t code) {
  return code < 32 || code == 127;
}

// A character that a message shows as it is: not a control character, nor one of the marks
// that would reorder or hide the line around it.
bool IsShownInMessages(char32_t code) {
  const auto within = [code](char32_t first, char32_t last) {
    return code >= first && code <= last;
  };
  return !IsControl(code) && !within(0x80, 0x9F) && !within(0x200B, 0x200F) &&
         !within(0x2028, 0x202E) && !within(0x2066, 0x2069) && code != 0xFEFF;
}

std::string Escaped(unsigned char byte) {
  std::string text;
  AppendByteEscape(text, byte);
  return text;
}

LocaleCharacter DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1};
  std::size_t length = first >= 0xF0 && first < 0xF5 ? 4
                       : first >= 0xE0               ? 3
                       : first >= 0xC2               ? 2
                                                     : 0;
  if (first >= 0xF5) length = 0;
  if (length == 0 || text.size() < length) return {};
  char32_t code = first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// A conversion of iconv's, open for the life of the object; Open() is false where iconv does
// not know one of the codesets.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (Open()) iconv_close(descriptor_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool Open() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Descriptor() const { return descriptor_; }

 private:
  iconv_t descriptor_;
};

// The code points that iconv gives one at a time, as UTF-32 in little-endian order.
constexpr const char* codePoints = "UTF-32LE";

// What shows `code` in the codeset that `toCodeset` converts into, or nothing where it has no
// such character. The codeset's shift back to its initial state, if it has one, ends it.
std::optional<std::string> Encoded(const Conversion& toCodeset, char32_t code) {
  char in[4];
  for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  char out[32];
  char* inAt = in;
  std::size_t inLeft = sizeof in;
  char* outAt = out;
  std::size_t outLeft = sizeof out;
  const iconv_t descriptor = toCodeset.Descriptor();
  const bool converted = iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft) == 0 &&
                         iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) == 0;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  if (!converted || outAt == out) return std::nullopt;
  return std::string(out, outAt);
}

// The byte of the code page's upper half that shows `code`, or nothing.
std::optional<unsigned char> UpperHalfByte(char32_t code) {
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
  for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += HexDigit(code >> shift);
  return text;
}

// A character of a script's value with the bytes it takes there.
struct Character {
  char32_t code = 0;
  std::string_view bytes;
};

// A text as characters of the locale's encoding, and what is left from the first bytes that
// are none.
struct ReadText {
  std::vector<Character> characters;
  std::string_view unread;
};

ReadText Read(std::string_view text, const TextEncoding& encoding) {
  ReadText read;
  std::size_t at = 0;
  for (const LocaleCharacter& character : DecodeText(text, encoding)) {
    read.characters.push_back({character.code, text.substr(at, character.length)});
    at += character.length;
  }
  read.unread = text.substr(at);
  return read;
}

// A character as a refusal names it: as it stands in the locale's encoding where a message
// shows it, and by its code point.
std::string Named(const Character& character) {
  const std::string code = Hex(character.code);
  if (!IsShownInMessages(character.code)) return code;
  std::string named(1, '\'');
  return named.append(character.bytes).append("' (").append(code).append(")");
}

// Why bytes that are no character of the locale's encoding are refused, the first one named.
std::string NoCharacter(std::string_view unread, const TextEncoding& encoding) {
  return "the byte " + Escaped(static_cast<unsigned char>(unread.front())) +
         " is no character of " + encoding.Codeset() + ", the locale's encoding";
}

// Appends the file byte of `character`; false with `reason` where it cannot be stored.
bool TakeCharacter(const Character& character, std::string& out, std::string& reason) {
  const char32_t code = character.code;
  if (code == controlZ || code == 0) {
    reason = code == 0 ? nulRefusal : controlZRefusal;
    return false;
  }
  if (IsControl(code)) {
    reason = "a raw control character (write it as " + Escaped(static_cast<unsigned char>(code)) +
             " inside double quotes)";
    return false;
  }
  if (code < 0x80) {
    out += static_cast<char>(code);
    return true;
  }
  const std::optional<unsigned char> byte = UpperHalfByte(code);
  if (!byte) {
    reason = "the character " + Named(character) + " is not in the file's code page";
    return false;
  }
  out += static_cast<char>(*byte);
  return true;
}

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// A quoted value after its opening quote, its escapes read, up to its closing quote, which ends
// the value.
std::optional<std::string> Unquoted(const ReadText& inside, const TextEncoding& encoding,
                                    std::string& reason) {
  const std::vector<Character>& characters = inside.characters;
  const std::size_t count = characters.size();
  const auto code = [&](std::size_t i) { return i < count ? characters[i].code : char32_t{0}; };
  std::string bytes;
  for (std::size_t i = 0;;) {
    if (i == count) {
      reason = !inside.unread.empty() ? NoCharacter(inside.unread, encoding)
                                      : "a quoted value must end in its closing double quote";
      return std::nullopt;
    }
    if (code(i) == '"') {
      if (i + 1 == count && inside.unread.empty()) return bytes;
      reason = "nothing may follow the closing double quote of a quoted value";
      return std::nullopt;
    }
    if (code(i) != '\\') {
      if (!TakeCharacter(characters[i], bytes, reason)) return std::nullopt;
      ++i;
      continue;
    }
    if (i + 1 < count && (code(i + 1) == '\\' || code(i + 1) == '"')) {
      bytes += static_cast<char>(code(i + 1));
      i += 2;
    } else if (i + 3 < count && code(i + 1) == 'x' && HexValue(code(i + 2)) >= 0 &&
               HexValue(code(i + 3)) >= 0) {
      bytes += static_cast<char>(HexValue(code(i + 2)) * 16 + HexValue(code(i + 3)));
      i += 4;
    } else {
      reason = "an unknown escape (a quoted value knows \\\\, \\\" and \\xNN)";
      return std::nullopt;
    }
  }
}

// True when `name` is `known` but for the case of its letters.
bool SameName(std::string_view name, std::string_view known) {
  return std::equal(name.begin(), name.end(), known.begin(), known.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  });
}

// The bytes of a text as a value gives them, refused where the file cannot hold them: a
// control-Z, a NUL byte, a double quote, more than the 254 characters a save keeps.
TextValue StorableText(std::string bytes) {
  if (bytes.find(static_cast<char>(controlZ)) != std::string::npos) {
    return {std::nullopt, controlZRefusal};
  }
  if (bytes.find('\0') != std::string::npos) {
    return {std::nullopt, nulRefusal};
  }
  if (bytes.find('"') != std::string::npos) {
    return {std::nullopt, "a double quote, which the file cannot hold in a text"};
  }
  if (bytes.size() > maxFieldLength - 1) {
    return {std::nullopt, "longer than the " + std::to_string(maxFieldLength - 1) +
                              " characters that the file reads back whole"};
  }
  return {std::move(bytes), {}};
}

// The byte of the file that `code` stands for in JSON, as JsonText writes the bytes: ASCII as
// itself (the control characters JSON escapes among it), every other byte as its code page
// glyph; nothing for a character that is no glyph of the code page.
std::optional<unsigned char> CodePageByte(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  static const auto glyphs = [] {
    std::array<char32_t, 256> codes{};
    for (int byte = 0; byte < 256; ++byte) {
      codes[byte] = CodePage437(static_cast<unsigned char>(byte));
    }
    return codes;
  }();
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    const bool glyph = byte < 32 || byte >= 127;
    if (glyph && glyphs[byte] == code) return static_cast<unsigned char>(byte);
  }
  return std::nullopt;
}

}  // namespace

TextEncoding::TextEncoding() {
  auto table = std::make_shared<Table>();
  table->codeset = "UTF-8";
  for (int byte = 0; byte < 256; ++byte) {
    table->shown[byte] = VisibleText(static_cast<unsigned char>(byte), true);
  }
  table_ = std::move(table);
}

TextEncoding::TextEncoding(std::string codeset) {
  auto table = std::make_shared<Table>();
  table->codeset = std::move(codeset);
  const Conversion toCodeset(table->codeset, codePoints);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = CodePage437(static_cast<unsigned char>(byte));
    if (!toCodeset.Open()) {
      if (byte >= 32 && byte <= 126) table->shown[byte] = std::string(1, static_cast<char>(byte));
      continue;
    }
    table->shown[byte] = Encoded(toCodeset, code).value_or("");
  }
  table_ = std::move(table);
}

TextEncoding::TextEncoding(std::function<TextEncoding()> source) : source_(std::move(source)) {}

const TextEncoding::Table& TextEncoding::Characters() const {
  if (!table_) {
    // A source may give an encoding that has a source of its own; one moved from has neither.
    const TextEncoding encoding = source_ ? source_() : TextEncoding();
    encoding.Characters();
    table_ = encoding.table_;
  }
  return *table_;
}

TextEncoding EncodingOfCodeset(std::string_view codeset) {
  for (const std::string_view utf8 : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII", ""}) {
    if (SameName(codeset, utf8)) return TextEncoding();
  }
  return TextEncoding(std::string(codeset));
}

TextEncoding LocaleEncoding() {
  const char* codeset = nl_langinfo(CODESET);
  return EncodingOfCodeset(codeset != nullptr ? codeset : "");
}

std::vector<LocaleCharacter> DecodeText(std::string_view text, const TextEncoding& encoding) {
  std::vector<LocaleCharacter> characters;
  if (encoding.IsUtf8()) {
    for (std::string_view rest = text; !rest.empty();) {
      const LocaleCharacter character = DecodeUtf8(rest);
      if (character.length == 0) break;
      characters.push_back(character);
      rest.remove_prefix(character.length);
    }
    return characters;
  }
  const Conversion toCodePoints(codePoints, encoding.Codeset());
  if (!toCodePoints.Open()) {
    // A codeset that iconv does not know: its ASCII only.
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) break;
      characters.push_back({static_cast<unsigned char>(c), 1});
    }
    return characters;
  }
  // Room for one code point a call: each call gives the next character and the bytes it took.
  std::string input(text);
  char* inAt = input.data();
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    unsigned char out[4];
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    char* const start = inAt;
    iconv(toCodePoints.Descriptor(), &inAt, &inLeft, &outAt, &outLeft);
    if (outLeft != 0) break;  // no character: bytes that are none, or cut short
    const char32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
    characters.push_back({code, static_cast<std::size_t>(inAt - start)});
  }
  return characters;
}

std::string LocaleText(std::string_view bytes, const TextEncoding& encoding) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string& shown = encoding.Shown(byte);
    if (shown.empty()) {
      AppendByteEscape(text, byte);
    } else {
      text += shown;
    }
  }
  return text;
}

std::string KeysText(std::string_view bytes, const TextEncoding& encoding) {
  const auto escaped = [&encoding](unsigned char byte) {
    return IsControl(byte) || encoding.Shown(byte).empty();
  };
  bool quoted = bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ' ||
                bytes.front() == '"' || bytes.find_first_of(",\t") != std::string_view::npos;
  for (const char c : bytes) quoted = quoted || escaped(static_cast<unsigned char>(c));
  if (!quoted) return LocaleText(bytes, encoding);
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (escaped(byte)) {
      AppendByteEscape(text, byte);
    } else {
      text += encoding.Shown(byte);
    }
  }
  return text + "\"";
}

std::string JsonText(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    if (c == '\\' || c == '"') text += '\\';
    text += VisibleText(static_cast<unsigned char>(c), true);
  }
  return text + "\"";
}

std::string MessageText(std::string_view text, const TextEncoding& encoding, std::size_t longest) {
  std::string shown;
  std::size_t count = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const ReadText read = Read(rest, encoding);
    for (const Character& character : read.characters) {
      if (count++ == longest) return shown + "...";
      if (character.code == '\\' || character.code == '"') {
        shown += '\\';
        shown += static_cast<char>(character.code);
      } else if (IsShownInMessages(character.code)) {
        shown += character.bytes;
      } else {
        for (const char c : character.bytes) AppendByteEscape(shown, static_cast<unsigned char>(c));
      }
    }
    if (read.unread.empty()) break;
    if (count++ == longest) return shown + "...";
    AppendByteEscape(shown, static_cast<unsigned char>(read.unread.front()));
    rest = read.unread.substr(1);
  }
  return shown;
}

TextValue ReadScriptText(std::string_view value, const TextEncoding& encoding) {
  const std::string_view text = Trimmed(value);
  std::string reason;
  std::optional<std::string> bytes;
  if (!text.empty() && text.front() == '"') {
    bytes = Unquoted(Read(text.substr(1), encoding), encoding, reason);
  } else {
    const ReadText read = Read(text, encoding);
    bytes.emplace();
    for (const Character& character : read.characters) {
      if (!TakeCharacter(character, *bytes, reason)) break;
    }
    if (reason.empty() && !read.unread.empty()) reason = NoCharacter(read.unread, encoding);
    if (!reason.empty()) bytes.reset();
  }
  if (!bytes) return {std::nullopt, reason};
  return StorableText(std::move(*bytes));
}

TextValue ReadJsonText(std::string_view text, const TextEncoding& shownIn) {
  std::string bytes;
  for (std::string_view rest = text; !rest.empty();) {
    const LocaleCharacter character = DecodeUtf8(rest);
    if (character.length == 0) {
      return {std::nullopt, "the byte " + Escaped(static_cast<unsigned char>(rest.front())) +
                                " is no character of UTF-8"};
    }
    const std::optional<unsigned char> byte = CodePageByte(character.code);
    if (!byte) {
      const Character named{character.code, rest.substr(0, character.length)};
      return {std::nullopt, "the character " +
                                (shownIn.IsUtf8() ? Named(named) : Hex(character.code)) +
                                " is not in the file's code page"};
    }
    bytes += static_cast<char>(*byte);
    rest.remove_prefix(character.length);
  }
  return StorableText(std::move(bytes));
}

}  // namespace vantorel
