// The code page table and the visible text a terminal is sent for each byte.

#include "console/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <set>
#include <string>

namespace vantorel {
namespace {

TEST(CodePageTest, EveryByteMapsToItsOwnPrintableCharacter) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  std::string restore = previous != nullptr ? previous : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    char32_t code = CodePage437(static_cast<unsigned char>(byte));
    SCOPED_TRACE(byte);
    EXPECT_GE(code, 0x20u);
    EXPECT_FALSE(code >= 0x7F && code <= 0x9F);  // no C0 or C1 control, no DEL
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(code)));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(code)), 1);  // one cell each, so columns hold
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 256u);  // no two bytes look alike
  std::setlocale(LC_CTYPE, restore.c_str());
}

TEST(CodePageTest, PrintableAsciiIsItselfAndTheRestAreTheClassicGlyphs) {
  for (int byte = 32; byte <= 126; ++byte) EXPECT_EQ(CodePage437(byte), char32_t(byte));
  EXPECT_EQ(CodePage437(0x1B), U'\u2190');  // ESC is an arrow, not an escape
  EXPECT_EQ(CodePage437(0x07), U'\u2022');
  EXPECT_EQ(CodePage437(0x7F), U'\u2302');
  EXPECT_EQ(CodePage437(0x80), U'\u00C7');
  EXPECT_EQ(CodePage437(0x9B), U'\u00A2');  // the byte that is CSI in ISO 8859 terminals
  EXPECT_EQ(CodePage437(0xB0), U'\u2591');
  EXPECT_EQ(CodePage437(0xE9), U'\u0398');
  EXPECT_EQ(CodePage437(0xFF), U'\u00A0');
}

TEST(CodePageTest, VisibleTextNeverHoldsAControlByte) {
  for (bool utf8 : {true, false}) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = VisibleText(static_cast<unsigned char>(byte), utf8);
      SCOPED_TRACE(byte);
      ASSERT_FALSE(text.empty());
      for (unsigned char c : text) {
        EXPECT_TRUE(c >= 32 && c != 127) << int(c);
        if (!utf8) {
          EXPECT_LT(c, 128);
        }
      }
    }
  }
}

TEST(CodePageTest, VisibleTextIsUtf8OfTheGlyphOrAQuestionMark) {
  struct Case {
    unsigned char byte;
    const char* utf8;
    const char* other;
  };
  const Case cases[] = {
      {'A', "A", "A"},
      {' ', " ", " "},
      {0x1B, "\xE2\x86\x90", "?"},
      {0x00, "\xE2\x90\x80", "?"},
      {0x0A, "\xE2\x97\x99", "?"},
      {0x7F, "\xE2\x8C\x82", "?"},
      {0x82, "\xC3\xA9", "?"},
      {0x9B, "\xC2\xA2", "?"},
      {0xC4, "\xE2\x94\x80", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(VisibleText(c.byte, true), c.utf8);
    EXPECT_EQ(VisibleText(c.byte, false), c.other);
  }
}

}  // namespace
}  // namespace vantorel
