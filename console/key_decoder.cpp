#include "console/key_decoder.h"

#include <array>

#include "console/terminfo.h"

namespace vantorel {

namespace {

constexpr char escape = '\x1b';

DecodedInput KeyInput(Key key) {
  return {DecodedInput::Kind::key, key};
}

DecodedInput Ignored() {
  return KeyInput(Key::Of(Key::Kind::other));
}

// The keypad in application mode: ESC O and one letter. Only Enter and the characters count.
std::optional<Key> KeypadKey(char final) {
  if (final >= 'p' && final <= 'y') return Key::Character(static_cast<char>('0' + final - 'p'));
  switch (final) {
    case 'M':
      return Key::Of(Key::Kind::enter);
    case 'D':
      return Key::Of(Key::Kind::left);
    case 'j':
      return Key::Character('*');
    case 'k':
      return Key::Character('+');
    case 'l':
      return Key::Character(',');
    case 'm':
      return Key::Character('-');
    case 'n':
      return Key::Character('.');
    case 'o':
      return Key::Character('/');
    case 'X':
      return Key::Character('=');
    default:
      return std::nullopt;
  }
}

// The length of the CSI or SS3 sequence at the start of `bytes` (which begins with ESC [ or
// ESC O): 0 while it is not complete yet.
std::size_t ControlSequenceLength(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7e) return i + 1;  // the final byte
    if (c < 0x20 || c > 0x3f) return i;        // not a sequence byte: it ends here, unfinished
  }
  return 0;
}

}  // namespace

// The keypad's own names (ka1, kb2, ...) are left out: in application mode its keys send ESC O p
// to ESC O y, the digits, whatever position the description names them by.
KeyStrings KeyStringsFromTerminfo() {
  KeyStrings strings;
  const std::array<std::pair<const char*, Key>, 4> named = {{
      {"kbs", Key::Of(Key::Kind::backspace)},
      {"kcub1", Key::Of(Key::Kind::left)},
      {"kent", Key::Of(Key::Kind::enter)},
      {"kf1", Key::Of(Key::Kind::other)},
  }};
  for (const auto& [name, key] : named) {
    std::string value = terminfo::String(name);
    if (!value.empty()) strings.sequences.emplace_back(value, key);
  }
  for (const char* name :
       {"kf2",  "kf3",   "kf4",   "kf5",   "kf6",   "kf7",  "kf8",   "kf9",   "kf10", "kf11",
        "kf12", "kcuf1", "kcuu1", "kcud1", "khome", "kend", "kich1", "kdch1", "knp",  "kpp"}) {
    std::string value = terminfo::String(name);
    if (!value.empty()) strings.sequences.emplace_back(value, Key::Of(Key::Kind::other));
  }
  return strings;
}

KeyDecoder::KeyDecoder(KeyStrings strings) : strings_(std::move(strings)) {}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  expired_ = false;
}

bool KeyDecoder::Waiting() const {
  return !held_.empty() && held_[0] == escape && !expired_;
}

void KeyDecoder::Expire() {
  expired_ = true;
}

std::optional<DecodedInput> KeyDecoder::Next() {
  if (held_.empty()) return std::nullopt;
  auto take = [this](std::size_t length, DecodedInput input) {
    held_.erase(0, length);
    if (held_.empty()) expired_ = false;
    return input;
  };
  const unsigned char first = static_cast<unsigned char>(held_[0]);

  // The description's own strings first, the longest that matches; wait while one may follow.
  std::size_t matched = 0;
  Key matchedKey;
  bool longerPossible = false;
  for (const auto& [sequence, key] : strings_.sequences) {
    if (held_.compare(0, sequence.size(), sequence) == 0) {
      if (sequence.size() > matched) {
        matched = sequence.size();
        matchedKey = key;
      }
    } else if (sequence.size() > held_.size() && sequence.compare(0, held_.size(), held_) == 0) {
      longerPossible = true;
    }
  }
  if (longerPossible && !expired_) return std::nullopt;
  if (matched > 0 && (matched > 1 || first != escape)) return take(matched, KeyInput(matchedKey));

  if (first == escape) {
    if (held_.size() == 1) {
      if (!expired_) return std::nullopt;
      return take(1, KeyInput(Key::Of(Key::Kind::escape)));
    }
    if (held_[1] == '[' || held_[1] == 'O') {
      std::size_t length = ControlSequenceLength(held_);
      if (length == 0) {
        if (!expired_) return std::nullopt;
        return take(held_.size(), Ignored());
      }
      char final = held_[length - 1];
      if (held_[1] == 'O' && length == 3) {
        if (std::optional<Key> key = KeypadKey(final)) return take(length, KeyInput(*key));
      }
      if (held_[1] == '[' && length == 3 && final == 'D') {
        return take(length, KeyInput(Key::Of(Key::Kind::left)));
      }
      return take(length, Ignored());
    }
    // Esc and then an ordinary key: both count.
    return take(1, KeyInput(Key::Of(Key::Kind::escape)));
  }
  switch (first) {
    case 3:
      return take(1, {DecodedInput::Kind::interrupt, {}});
    case 26:
      return take(1, {DecodedInput::Kind::suspend, {}});
    case 8:
    case 127:
      return take(1, KeyInput(Key::Of(Key::Kind::backspace)));
    case '\r':
    case '\n':
      return take(1, KeyInput(Key::Of(Key::Kind::enter)));
    default:
      if (first >= 32 && first <= 126) {
        return take(1, KeyInput(Key::Character(static_cast<char>(first))));
      }
      return take(1, Ignored());
  }
}

}  // namespace vantorel
