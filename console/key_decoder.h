#pragma once
// Bytes read from a terminal to the keys of the dialogue: the key strings of the terminal's own
// description, the standard control sequence forms (ESC [ ... and ESC O ...) whatever the
// description lists, bracketed paste, and the terminal's Ctrl+C and Ctrl+Z. Pure: it reads and
// writes nothing. Its caller feeds what it reads and takes every input Next gives; when the
// decoder is Waiting after that, the caller waits up to the escape delay for more bytes and
// calls Expire when none came.
//
// What the bytes mean, in this order:
// - CR, LF (a LF right after a CR belongs to it) and ESC O M are Enter; BS and DEL are Backspace;
//   0x03 is the interrupt, 0x1a the suspend request; whatever the description says of them.
// - The keypad in application mode, ESC O p ... ESC O y and ESC O n k m j o l X, types
//   0 ... 9 and . + - * / , = under every terminal type.
// - A key string of the description is its key: Backspace, Left or Enter as listed, any other
//   key one ignored key. The longest string wins; a string that is the start of a longer one
//   waits for the escape delay; of a string listed twice, the first listing stands.
// - ESC [ parameters intermediates final and ESC O parameters final are one key each: ESC [ D
//   and ESC O D are Left, any other (ESC [ 1 ; 5 C, ESC [ 15 ~, ...) one ignored key.
// - An ESC that begins none of the forms above and no key string of the description is the
//   escape key, and what follows it is read afresh: Esc typed just before a character (by a fast
//   typist, over a slow link, by a tool that sends keys) clears the line and the character is
//   typed. Alt with a character sends the same two bytes and is read the same way. ESC alone,
//   once the delay has passed (Expire), is the escape key.
// - ESC [ 200 ~ ... ESC [ 201 ~ is pasted text: its printable characters are typed, everything
//   else in it (control bytes, other sequences, characters above 126) is dropped.
// - A UTF-8 character is one ignored key; any other byte above 126, and any other control byte,
//   one ignored key each.
// A sequence broken off by a byte that cannot continue it is one ignored key, and that byte is
// read afresh, so that Ctrl+C and Enter are never swallowed. The bytes held for an unfinished
// sequence never exceed a small bound: a longer one is skipped up to its final byte.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal.h"

namespace vantorel {

// What a run of input bytes means: a key of the dialogue, or the terminal's own Ctrl+C / Ctrl+Z.
struct DecodedInput {
  enum class Kind { key, interrupt, suspend };
  Kind kind = Kind::key;
  Key key;  // for Kind::key; Key::Kind::other for everything the dialogue ignores
  bool operator==(const DecodedInput&) const = default;
};

// The key strings of one terminal description (kbs, kcub1, kent, kf1, ..., as console/terminfo.h
// reads them): each sequence with the key it stands for.
struct KeyStrings {
  std::vector<std::pair<std::string, Key>> sequences;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyStrings strings);

  void Feed(std::string_view bytes);   // bytes as read from the terminal
  std::optional<DecodedInput> Next();  // the next complete input, if one is complete
  bool Waiting() const;                // bytes held that may still become a longer sequence
  void Expire();                       // the escape delay has passed: held bytes are decided
                                       // (a lone Esc becomes the escape key)

  // The most bytes held for one unfinished sequence.
  static constexpr std::size_t heldLimit = 64;

 private:
  void Take(unsigned char byte);
  void TakeInPaste(unsigned char byte);
  void TakeSkipped(unsigned char byte);
  void Settle(bool expired);
  void Decide();
  void Emit(DecodedInput input);
  void EmitKey(Key key) { Emit({DecodedInput::Kind::key, key}); }

  std::map<std::string, Key, std::less<>> strings_;  // the description's keys, by sequence
  std::set<std::string, std::less<>> prefixes_;      // every proper start of a sequence above
  std::array<bool, 256> startsString_{};             // first bytes of the sequences above

  std::deque<DecodedInput> ready_;
  std::string held_;    // the start of a sequence not yet complete
  std::string replay_;  // bytes to be read again after a broken sequence, before new ones
  bool inPaste_ = false;
  bool skipping_ = false;  // inside a sequence too long to hold, up to its final byte
  bool afterCarriageReturn_ = false;
};

}  // namespace vantorel
