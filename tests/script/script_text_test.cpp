// The texts of scripts through the code page and the locale's encoding, without a process: the
// encoding a locale's codeset gives, the characters of a text in it, a text as --get prints it,
// as key lines hold it and as messages show it, and a script's value read back into the file's
// bytes.

#include "script/script_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

const TextEncoding utf8;
const TextEncoding latin1("ISO-8859-1");
const TextEncoding latin9("ISO-8859-15");
const TextEncoding ascii("ANSI_X3.4-1968");
const TextEncoding unknown("NO-SUCH-CODESET");

TEST(ScriptTextTest, TheCAndPosixCodesetIsTakenAsUtf8) {
  struct Case {
    std::string codeset;  // as nl_langinfo(CODESET) names it
    std::string taken;    // the codeset of the encoding
  };
  for (const Case& c : std::vector<Case>{
           {"UTF-8", "UTF-8"},
           {"utf8", "UTF-8"},
           {"ANSI_X3.4-1968", "UTF-8"},
           {"", "UTF-8"},
           {"ISO-8859-1", "ISO-8859-1"},
           {"ISO-8859-15", "ISO-8859-15"},
           {"KOI8-R", "KOI8-R"},
       }) {
    SCOPED_TRACE(c.codeset);
    const TextEncoding encoding = EncodingOfCodeset(c.codeset);
    EXPECT_EQ(encoding.Codeset(), c.taken);
    EXPECT_EQ(encoding.IsUtf8(), c.taken == "UTF-8");
  }
}

TEST(ScriptTextTest, ATextDecodesIntoTheCharactersOfItsEncoding) {
  struct Case {
    const TextEncoding& encoding;
    std::string text;
    std::vector<std::pair<char32_t, std::size_t>> characters;  // code point, length
  };
  for (const Case& c : std::vector<Case>{
           {utf8, "É€x", {{0xC9, 2}, {0x20AC, 3}, {'x', 1}}},
           {utf8, "a\xC3", {{'a', 1}}},      // cut short
           {utf8, "a\xC0\x80", {{'a', 1}}},  // an overlong form
           {utf8, "\xED\xA0\x80", {}},       // a surrogate
           {latin1, "\xC9\xA4x", {{0xC9, 1}, {0xA4, 1}, {'x', 1}}},
           {latin9, "\xA4", {{0x20AC, 1}}},
           {ascii,
            "ab\xC9"
            "c",
            {{'a', 1}, {'b', 1}}},
           {unknown,
            "ab\xC9"
            "c",
            {{'a', 1}, {'b', 1}}},
       }) {
    SCOPED_TRACE(c.encoding.Codeset() + " " + c.text);
    std::vector<std::pair<char32_t, std::size_t>> characters;
    for (const LocaleCharacter& character : DecodeText(c.text, c.encoding)) {
      characters.emplace_back(character.code, character.length);
    }
    EXPECT_EQ(characters, c.characters);
  }
}

// The file's bytes "\x90" (É), "\x01" (its glyph ☺), "\xCE" (╬), "\x9C" (£) and "\xAC" (¼).
TEST(ScriptTextTest, EachByteShowsAsItsCodePageCharacterOrAnEscape) {
  struct Case {
    const TextEncoding& encoding;
    std::string got;   // as --get prints it
    std::string keys;  // as key lines hold it
  };
  const std::string bytes = "\x90\x01\xCE\x9C\xAC";
  for (const Case& c : std::vector<Case>{
           {utf8, "É☺╬£¼", "\"É\\x01╬£¼\""},
           {latin1, "\xC9\\x01\\xCE\xA3\xBC", "\"\xC9\\x01\\xCE\xA3\xBC\""},
           {latin9, "\xC9\\x01\\xCE\xA3\\xAC", "\"\xC9\\x01\\xCE\xA3\\xAC\""},
           {ascii, "\\x90\\x01\\xCE\\x9C\\xAC", "\"\\x90\\x01\\xCE\\x9C\\xAC\""},
       }) {
    SCOPED_TRACE(c.encoding.Codeset());
    EXPECT_EQ(LocaleText(bytes, c.encoding), c.got);
    EXPECT_EQ(KeysText(bytes, c.encoding), c.keys);
  }
  // Quoted only where needed: a byte that the encoding shows stands as it is.
  EXPECT_EQ(KeysText("\x90"
                     "COLE",
                     latin1),
            "\xC9"
            "COLE");
  EXPECT_EQ(KeysText("A\xCE", utf8), "A╬");
  EXPECT_EQ(KeysText("A\xCE", latin1), "\"A\\xCE\"");
  EXPECT_EQ(KeysText("A\\B", latin1), "A\\B");
  // JSON is UTF-8 whatever the locale.
  EXPECT_EQ(JsonText(bytes), "\"É☺╬£¼\"");
}

// Every byte that a text may hold, alone and between others, reads back from its key line in
// every encoding.
TEST(ScriptTextTest, EveryByteReadsBackFromItsKeyLine) {
  for (const TextEncoding* encoding : {&utf8, &latin1, &latin9, &ascii, &unknown}) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == '"' || byte == 0x1A || byte == 0) continue;  // no text of the file holds them
      for (const std::string& text : {std::string(1, static_cast<char>(byte)),
                                      "A" + std::string(1, static_cast<char>(byte)) + "B"}) {
        SCOPED_TRACE(encoding->Codeset() + " " + std::to_string(byte));
        const std::string keys = KeysText(text, *encoding);
        const TextValue back = ReadScriptText(keys, *encoding);
        EXPECT_EQ(back.bytes, text) << keys << ": " << back.reason;
      }
    }
  }
}

TEST(ScriptTextTest, AValueIsStoredOrRefusedWithTheCharacterNamed) {
  struct Case {
    const TextEncoding& encoding;
    std::string value;
    std::string bytes;   // as the file holds it
    std::string reason;  // or why it is refused
  };
  for (const Case& c : std::vector<Case>{
           {utf8, "ÉCOLE",
            "\x90"
            "COLE",
            ""},
           {latin1,
            "\xC9"
            "COLE",
            "\x90"
            "COLE",
            ""},
           {latin9, "\xA3\xBC", "", "the character '\xBC' (U+0152) is not in the file's code page"},
           {latin1, " \"\\xCE\xC9\" ", "\xCE\x90", ""},
           {latin1, "\xCA", "", "the character '\xCA' (U+00CA) is not in the file's code page"},
           {latin1, "\x85", "", "the character U+0085 is not in the file's code page"},
           {utf8, "\xC2\x85", "", "the character U+0085 is not in the file's code page"},
           {utf8, "€", "", "the character '€' (U+20AC) is not in the file's code page"},
           {utf8, "A\xC9", "", "the byte \\xC9 is no character of UTF-8, the locale's encoding"},
           {utf8, "\"A\xC9\"", "",
            "the byte \\xC9 is no character of UTF-8, the locale's encoding"},
           {ascii, "\xC9", "",
            "the byte \\xC9 is no character of ANSI_X3.4-1968, the locale's encoding"},
           {latin1, "\"A\xC9\"x", "",
            "nothing may follow the closing double quote of a quoted value"},
           {latin1, "A\tB", "", "a raw control character (write it as \\x09 inside double quotes)"},
       }) {
    SCOPED_TRACE(c.encoding.Codeset() + " " + c.value);
    const TextValue read = ReadScriptText(c.value, c.encoding);
    EXPECT_EQ(read.bytes.value_or(""), c.bytes);
    EXPECT_EQ(read.bytes.has_value(), c.reason.empty());
    EXPECT_EQ(read.reason, c.reason);
  }
}

TEST(ScriptTextTest, AMessageShowsATextInTheLocalesEncoding) {
  struct Case {
    const TextEncoding& encoding;
    std::string text;
    std::size_t longest;
    std::string shown;
  };
  const std::size_t all = std::string::npos;
  for (const Case& c : std::vector<Case>{
           {utf8, "Ä\"\\\x01\x7F", all, "Ä\\\"\\\\\\x01\\x7F"},
           {utf8, "a\xC3", all, "a\\xC3"},
           {utf8,
            "a\xE2\x80\xAE"
            "b",
            all, "a\\xE2\\x80\\xAEb"},  // a mark that turns the line
           {utf8, "\xC2\x85", all, "\\xC2\\x85"},
           {latin1, "\xC4\x85", all, "\xC4\\x85"},
           {ascii, "\xC4x", all, "\\xC4x"},
           {utf8, "ÄÄÄ", 2, "ÄÄ..."},
           {utf8, "ÄÄ", 2, "ÄÄ"},
           {utf8, "\xC3\xC3\xC3", 2, "\\xC3\\xC3..."},
       }) {
    SCOPED_TRACE(c.encoding.Codeset() + " " + c.text);
    EXPECT_EQ(MessageText(c.text, c.encoding, c.longest), c.shown);
  }
}

}  // namespace
}  // namespace vantorel
