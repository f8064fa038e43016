// The key decoder: bytes as a terminal sends them, whole or a byte at a time, to the keys of the
// dialogue; the standard forms alone, and with the key strings of real terminal descriptions.

#include "console/key_decoder.h"

#include "console/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantorel {

// Inputs by name in failure messages.
void PrintTo(const DecodedInput& input, std::ostream* out) {
  static const char* const kinds[] = {"character", "backspace", "left", "escape", "enter", "other"};
  if (input.kind == DecodedInput::Kind::interrupt) {
    *out << "interrupt";
  } else if (input.kind == DecodedInput::Kind::suspend) {
    *out << "suspend";
  } else if (input.key.kind == Key::Kind::character) {
    *out << "'" << input.key.character << "'";
  } else {
    *out << kinds[static_cast<int>(input.key.kind)];
  }
}

namespace {

using Kind = Key::Kind;
using Inputs = std::vector<DecodedInput>;

DecodedInput In(Key key) {
  return {DecodedInput::Kind::key, key};
}
DecodedInput Char(char c) {
  return In(Key::Character(c));
}
const DecodedInput enter = In(Key::Of(Kind::enter));
const DecodedInput backspace = In(Key::Of(Kind::backspace));
const DecodedInput left = In(Key::Of(Kind::left));
const DecodedInput escape = In(Key::Of(Kind::escape));
const DecodedInput other = In(Key::Of(Kind::other));
const DecodedInput interrupt{DecodedInput::Kind::interrupt, {}};
const DecodedInput suspend{DecodedInput::Kind::suspend, {}};

Inputs Take(KeyDecoder& decoder) {
  Inputs inputs;
  while (auto input = decoder.Next()) inputs.push_back(*input);
  return inputs;
}

// What `bytes` decode to, fed at once or one byte at a time; with `expire`, the escape delay
// passes after the last byte.
Inputs Decode(const KeyStrings& strings, std::string_view bytes, bool expire, bool byteByByte) {
  KeyDecoder decoder(strings);
  Inputs inputs;
  if (byteByByte) {
    for (char byte : bytes) {
      decoder.Feed(std::string_view(&byte, 1));
      for (const DecodedInput& input : Take(decoder)) inputs.push_back(input);
    }
  } else {
    decoder.Feed(bytes);
  }
  if (expire) {
    decoder.Expire();
    EXPECT_FALSE(decoder.Waiting()) << "bytes still held after the delay";
  }
  for (const DecodedInput& input : Take(decoder)) inputs.push_back(input);
  return inputs;
}

// The keypad's strings in application mode, digits and Enter, under every terminal type.
bool IsKeypadString(std::string_view sequence) {
  return sequence.size() == 3 && sequence.starts_with("\x1bO") &&
         std::string_view("pqrstuvwxynkmjolXM").find(sequence[2]) != std::string_view::npos;
}

struct Case {
  std::string bytes;
  Inputs inputs;
  bool expire = false;  // the escape delay passes after the last byte
};

// Each case decodes the same whether its bytes come at once or one by one.
void ExpectCases(const KeyStrings& strings, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(strings, c.bytes, c.expire, false), c.inputs);
    EXPECT_EQ(Decode(strings, c.bytes, c.expire, true), c.inputs) << "fed byte by byte";
  }
}

TEST(KeyDecoderTest, BytesAndStandardFormsWithoutADescription) {
  const std::string longSequence = "\x1b[" + std::string(1000, '1') + "m";
  const std::string longUnfinished = "\x1b[" + std::string(1000, ';');
  ExpectCases(
      {},
      {
          {"", {}},
          {"a Z~0", {Char('a'), Char(' '), Char('Z'), Char('~'), Char('0')}},
          // Enter, Backspace, Ctrl+C, Ctrl+Z, other control bytes
          {"\r\n\r\r\n\n", {enter, enter, enter, enter}},
          {"\b\x7f", {backspace, backspace}},
          {"a\x03z\x1a", {Char('a'), interrupt, Char('z'), suspend}},
          {std::string("\t\x01\x00\x1c", 4), {other, other, other, other}},
          // Left, and every other control sequence as one ignored key
          {"\x1b[D\x1bOD", {left, left}},
          {"\x1b[1;5D\x1b[1;5C\x1b[15~\x1b[A\x1bOP\x1b[?1;2c\x1b[<0;3;4M",
           {other, other, other, other, other, other, other}},
          {"\x1b[ q\x1bO1;5P", {other, other}},
          // the keypad in application mode
          {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
           {Char('0'), Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7'),
            Char('8'), Char('9')}},
          {"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOl\x1bOX\x1bOM",
           {Char('.'), Char('+'), Char('-'), Char('*'), Char('/'), Char(','), Char('='), enter}},
          // Esc: alone once the delay has passed; followed within it by a byte that begins no
          // sequence, the escape key and that byte's own key
          {"\x1b", {escape}, true},
          {"\x1b", {}},  // nothing yet: the rest of a sequence may follow
          {"\x1bx", {escape, Char('x')}},
          {"22\x1b"
           "1\r",
           {Char('2'), Char('2'), escape, Char('1'), enter}},
          {"\x1b \x1b~\x1b;", {escape, Char(' '), escape, Char('~'), escape, Char(';')}},
          {"\x1b[", {other}, true},
          {"\x1bO", {other}, true},
          {"\x1b[1;5", {other}, true},
          {"\x1b\x1b[D", {escape, left}},
          {"\x1b\x1b", {escape, escape}, true},
          {"\x1b\r", {escape, enter}},
          {"\x1b\x7f", {escape, backspace}},
          {"\x1b\xc3\xa9", {escape, other}},
          // a sequence broken off by a byte that cannot continue it
          {"\x1b[1\x03", {other, interrupt}},
          {"\x1b[12\r", {other, enter}},
          {"\x1bO\x1b[D", {other, left}},
          // UTF-8: one ignored key per character; stray bytes one each
          {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {other, other, other}},
          {"\xc3"
           "a\x80\xff\xc0",
           {other, Char('a'), other, other, other}},
          {"\xe2\x82", {other}, true},
          // bracketed paste: text typed, markers and control bytes ignored
          {"\x1b[200~\x1b[201~", {}},
          {"\x1b[201~", {}},
          {"\x1b[200~1\r\n2\x03\x1a\x1b[A\x7f\b\t\xc3\xa9\x1b\x1b"
           "x3\x1b[201~\r",
           {Char('1'), Char('2'), Char('x'), Char('3'), enter}},
          {"\x1b[200~a\x1b[201", {Char('a')}, true},
          // a sequence too long to hold is skipped up to its final byte
          {longSequence + "a", {other, Char('a')}},
          {longUnfinished, {other}, true},
          {longUnfinished + "\x03", {other, interrupt}},
          {"\x1b[200~" + longSequence + "b\x1b[201~c", {Char('b'), Char('c')}},
      });
}

// Esc typed before Expire: held, and Waiting says so; the decision waits for the caller.
TEST(KeyDecoderTest, WaitingHoldsOnlyWhatMayStillGrow) {
  KeyDecoder decoder({});
  decoder.Feed("a\x1b");
  EXPECT_EQ(decoder.Next(), Char('a'));
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("[");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("D");
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(decoder.Next(), left);
  decoder.Feed("\x1b");
  decoder.Expire();
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(decoder.Next(), escape);
  decoder.Expire();  // nothing held: nothing happens
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("\x1b[200~");
  EXPECT_FALSE(decoder.Waiting());  // an open paste holds nothing
  decoder.Feed("\x03");
  EXPECT_EQ(decoder.Next(), std::nullopt);
}

// A description's strings: the longest wins, a string that starts a longer one waits, and the
// fixed bytes and the keypad keep their meaning.
TEST(KeyDecoderTest, DescriptionStringsBeforeTheStandardForms) {
  KeyStrings strings{{
      {"\x1b[[A", Key::Of(Kind::other)},  // F1 of the console
      {"\x1b[2$", Key::Of(Kind::other)},  // no final byte by the standard grammar
      {"\x1b\t", Key::Of(Kind::other)},   // back tab
      {"\x9b"
       "D",
       Key::Of(Kind::left)},                 // an 8-bit control sequence
      {"\x1b[Q", Key::Of(Kind::left)},       // before the standard form's meaning
      {"\x1b[Q", Key::Of(Kind::backspace)},  // a second listing of a string: the first holds
      {"\x1c", Key::Of(Kind::backspace)},    // a single control byte
      {"\x08", Key::Of(Kind::left)},         // the fixed bytes keep their meaning
      {"\r", Key::Of(Kind::other)},
      {"\x1a", Key::Of(Kind::other)},
      {"\x1bOq", Key::Of(Kind::other)},  // the keypad keeps its meaning
      {"\x1b[200~", Key::Of(Kind::other)},
      {"x", Key::Of(Kind::other)},  // typed characters keep theirs
      {"\x1bOA", Key::Of(Kind::enter)},
      {"\x1bOAB", Key::Of(Kind::backspace)},  // a longer string starting with another
      {"\x1b"
       "b",
       Key::Of(Kind::backspace)},  // ESC and a character (Alt+b of some consoles)
      {"", Key::Of(Kind::left)},
  }};
  ExpectCases(strings, {
                           {"\x1b[[Aa", {other, Char('a')}},
                           {"\x1b[[Ba", {other, Char('B'), Char('a')}},
                           {"\x1b[2$a", {other, Char('a')}},
                           {"\x1b\t", {other}},
                           {"\x9b"
                            "D\x9b"
                            "E",
                            {left, other, Char('E')}},
                           {"\x1b[Q", {left}},
                           {"\x1c\x08\r\x1a", {backspace, backspace, enter, suspend}},
                           {"\x1bOqx", {Char('1'), Char('x')}},
                           {"\x1b[200~y\x1b[201~", {Char('y')}},
                           {"\x1bOAB", {backspace}},
                           {"\x1bOA", {enter}, true},
                           {"\x1bOAx", {enter, Char('x')}},
                           {"\x1bOA\x1bOD", {enter, left}},
                           {"\x1b"
                            "b\x1b"
                            "c",
                            {backspace, escape, Char('c')}},
                       });
}

// Random streams, with and without a description, in random pieces with random expiries: no
// crash, every Ctrl+C and Ctrl+Z outside a paste reaches the caller, and an Expire leaves
// nothing held.
TEST(KeyDecoderTest, AnyByteStreamDecodes) {
  const KeyStrings strings{{{"\x1b[[A", Key::Of(Kind::other)},
                            {"\x1b[2$", Key::Of(Kind::other)},
                            {"\x9b"
                             "D",
                             Key::Of(Kind::left)},
                            {"\x1bOAB", Key::Of(Kind::backspace)}}};
  std::mt19937 random(20261220);
  const std::string alphabet = std::string("\x1b\x1b\x1b[[O;1D~$\x03\x1a\r\n\x7f\x9b\xc3\xa9", 18);
  for (int round = 0; round < 400; ++round) {
    KeyDecoder decoder(round % 2 == 0 ? KeyStrings{} : strings);
    std::string stream;
    const int length = std::uniform_int_distribution<int>(0, 300)(random);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        stream += static_cast<char>(random() % 256);
      } else {
        stream += alphabet[random() % alphabet.size()];
      }
    }
    std::size_t expectedBreaks = 0;
    for (char byte : stream) expectedBreaks += byte == '\x03' || byte == '\x1a';
    const bool checkBreaks = stream.find("\x1b[200~") == std::string::npos &&
                             stream.find("\x1b[[A") == std::string::npos;

    std::size_t breaks = 0;
    std::size_t next = 0;
    while (next < stream.size()) {
      std::size_t piece = std::min<std::size_t>(stream.size() - next, 1 + random() % 8);
      decoder.Feed(std::string_view(stream).substr(next, piece));
      next += piece;
      if (random() % 4 == 0) {
        decoder.Expire();
        ASSERT_FALSE(decoder.Waiting());
      }
      while (auto input = decoder.Next()) {
        if (input->kind != DecodedInput::Kind::key) ++breaks;
        if (input->key.kind == Kind::character) {
          ASSERT_GE(input->key.character, 32);
          ASSERT_LE(input->key.character, 126);
        }
      }
    }
    decoder.Expire();
    ASSERT_FALSE(decoder.Waiting());
    while (auto input = decoder.Next()) breaks += input->kind != DecodedInput::Kind::key;
    if (checkBreaks) {
      EXPECT_EQ(breaks, expectedBreaks) << ::testing::PrintToString(stream);
    }
  }
}

// The key strings of one installed terminal description, read as the program reads them.
class TerminalTypeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::optional<TerminalDescription> description =
        ReadTerminalDescription(GetParam(), STDOUT_FILENO, 25, 80, true);
    if (!description) GTEST_SKIP() << "terminal type " << GetParam() << " is not installed here";
    strings_ = std::move(description->keys);
    kcub1_ = First(Kind::left);
    kbs_ = First(Kind::backspace);
    kent_ = First(Kind::enter);
  }

  // The string of the dialogue's key `kind`: kcub1, kbs and kent are the only strings listed
  // with a key of the dialogue.
  std::string First(Kind kind) const {
    for (const auto& [sequence, key] : strings_.sequences) {
      if (key.kind == kind) return sequence;
    }
    return {};
  }

  KeyStrings strings_;
  std::string kcub1_, kbs_, kent_;
};

TEST_P(TerminalTypeTest, KeysOfTheDialogue) {
  ASSERT_FALSE(kcub1_.empty());
  ASSERT_FALSE(kbs_.empty());
  std::vector<Case> cases = {
      {kcub1_ + "\x1b[D\x1bOD", {left, left, left}},
      {"\x1b[A\x1b[B\x1b[C\x1bOA\x1bOB\x1bOC", {other, other, other, other, other, other}},
      {"\x1b[1;5C\x1b[1;5D", {other, other}},
      {"\x1bOP\x1b[15~", {other, other}},
      {kbs_ + "\b\x7f", {backspace, backspace, backspace}},
      {"\r\n\r\n\x1bOM", {enter, enter, enter}},
      {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       {Char('0'), Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7'),
        Char('8'), Char('9')}},
      {"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOl\x1bOX",
       {Char('.'), Char('+'), Char('-'), Char('*'), Char('/'), Char(','), Char('=')}},
      {"\x1b[200~\x1b[201~", {}},
      {"\x1b[200~4\r5\n\x03\x1a\x1b[D6\x1b[201~\r", {Char('4'), Char('5'), Char('6'), enter}},
      {"\x1b", {escape}, true},
      {"\x1b"
       "a",
       {escape, Char('a')}},
      {"22\x1b"
       "1\r",
       {Char('2'), Char('2'), escape, Char('1'), enter}},
      {"\xc3\xa9"
       "1",
       {other, Char('1')}},
      {"1\x03", {Char('1'), interrupt}},
  };
  if (!kent_.empty()) cases.push_back({kent_, {enter}});
  ExpectCases(strings_, cases);
}

// Every key string the description lists is one input, whole or byte by byte: its own key, or
// the keypad character or fixed byte meaning that stands for it under every type. A character
// typed right after it is a character of its own.
TEST_P(TerminalTypeTest, EveryListedStringIsOneInput) {
  ASSERT_FALSE(strings_.sequences.empty());
  for (const auto& [sequence, key] : strings_.sequences) {
    SCOPED_TRACE(::testing::PrintToString(sequence));
    Inputs inputs = Decode(strings_, sequence, true, true);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(Decode(strings_, sequence, true, false), inputs);
    Inputs withCharacter = inputs;
    withCharacter.push_back(Char('1'));
    EXPECT_EQ(Decode(strings_, sequence + "1", false, false), withCharacter);
    EXPECT_EQ(Decode(strings_, sequence + "1", false, true), withCharacter);
    if (IsKeypadString(sequence)) continue;  // the keypad, checked above
    if (sequence.size() == 1) continue;      // a fixed byte or a control byte, checked above
    EXPECT_EQ(inputs[0], In(key));
  }
}

INSTANTIATE_TEST_SUITE_P(InstalledTypes, TerminalTypeTest,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color", "vt100",
                                           "vt220", "linux", "rxvt-unicode-256color"),
                         [](const auto& instance) {
                           std::string name = instance.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace vantorel
