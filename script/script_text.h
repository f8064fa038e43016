#pragma once
// The texts of the file as scripts see them: in the locale's encoding on the command line, in
// KEY=VALUE lines and in messages, in UTF-8 in JSON, and back from a script's value into the
// file's code page (the one the screen shows). Scripts are told of what a text cannot hold,
// never mended.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The encoding of the texts that scripts give and are given: UTF-8, or another codeset, which
// iconv converts from and to. It knows what shows each byte of the file: the code page
// character of the byte in that encoding, or nothing where the encoding has no such character.
class TextEncoding {
 public:
  TextEncoding();  // UTF-8
  // The codeset as iconv names it ("ISO-8859-1"); one that iconv does not know holds ASCII only.
  explicit TextEncoding(std::string codeset);
  // The encoding that `source` gives, asked for once, when this is first asked its codeset or
  // what shows a byte: a command that converts no text never has it set up (the locale, the
  // conversion of iconv's).
  explicit TextEncoding(std::function<TextEncoding()> source);

  const std::string& Codeset() const { return Characters().codeset; }
  bool IsUtf8() const { return Codeset() == "UTF-8"; }
  // What shows the code page character of `byte`; empty where this encoding has none.
  const std::string& Shown(unsigned char byte) const { return Characters().shown[byte]; }

 private:
  struct Table {
    std::string codeset;
    std::array<std::string, 256> shown;
  };
  const Table& Characters() const;

  std::function<TextEncoding()> source_;
  // Made where the encoding is constructed, or from `source_` the first time it is needed (the
  // one thing a const member changes); shared by the copies made once it is there.
  mutable std::shared_ptr<const Table> table_;
};

// The encoding of scripts' texts in a locale of `codeset` (as nl_langinfo(CODESET) names it):
// UTF-8 for UTF-8 and for the ASCII of the C and POSIX locales, which hold no other character;
// any other codeset through iconv.
TextEncoding EncodingOfCodeset(std::string_view codeset);

TextEncoding LocaleEncoding();  // of LC_CTYPE, once setlocale has been called

// One character of a text in an encoding: its code point and how many bytes it takes.
struct LocaleCharacter {
  char32_t code = 0;
  std::size_t length = 0;
};

// The characters of `text` in `encoding`, in order. They stop short of its end at the first
// bytes that are no character of the encoding.
std::vector<LocaleCharacter> DecodeText(std::string_view text, const TextEncoding& encoding);

// A text as --get prints it: each byte as its code page character in the locale's encoding, or
// where the encoding has none as "\xNN".
std::string LocaleText(std::string_view bytes, const TextEncoding& encoding);

// A text as KEY=VALUE lines hold it: as it stands where a script's value reads back to the same
// bytes, otherwise between double quotes, with "\\", "\"" and "\xNN" for control bytes and for
// those whose character the encoding cannot show.
std::string KeysText(std::string_view bytes, const TextEncoding& encoding);

// A JSON string: the bytes through the code page into UTF-8, quote and backslash escaped.
std::string JsonText(std::string_view bytes);

// A text from a command line or a file of changes, in the locale's encoding, as a message shows
// it: its characters as they are, a backslash as "\\" and a double quote as "\"", and every
// byte of a control character, of one that would reorder or hide the line around it, or of what
// is no character of the encoding as "\xNN"; cut with "..." after its first `longest`
// characters.
std::string MessageText(std::string_view text, const TextEncoding& encoding,
                        std::size_t longest = std::string_view::npos);

// A script's value for a text: blanks around it dropped; a value in double quotes reads its
// escapes. Refused, the character named: one the code page cannot hold, bytes that are no
// character of the locale's encoding, a double quote, a raw control character, more than 254
// characters.
struct TextValue {
  std::optional<std::string> bytes;
  std::string reason;
};
TextValue ReadScriptText(std::string_view value, const TextEncoding& encoding);

// A JSON string's text (its escapes decoded, in UTF-8) back into the file's bytes, the inverse of
// JsonText: each character the byte whose code page glyph it is (the glyphs of the control
// bytes too, as JsonText writes them), ASCII as itself. Refused as ReadScriptText refuses the
// bytes of a value, and a character that is no glyph of the code page, named as it is in
// `shownIn` where that is UTF-8 and by its code point otherwise.
TextValue ReadJsonText(std::string_view text, const TextEncoding& shownIn);

}  // namespace vantorel
