#include "console/key_decoder.h"

namespace vantorel {

namespace {

constexpr unsigned char escapeByte = 0x1b;
constexpr std::string_view pasteStart = "\x1b[200~";
constexpr std::string_view pasteEnd = "\x1b[201~";

const Key otherKey = Key::Of(Key::Kind::other);

bool IsPrintable(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x7e;
}

// The bytes whose meaning is fixed, whatever the terminal description lists.
bool IsFixedByte(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n':
    case 0x08:
    case 0x7f:
    case 0x03:
    case 0x1a:
    case escapeByte:
      return true;
    default:
      return false;
  }
}

bool IsUtf8Lead(unsigned char byte) {
  return byte >= 0xc2 && byte <= 0xf4;
}

// The keypad in application mode: ESC O and one of these finals.
std::optional<Key> KeypadKey(unsigned char final) {
  if (final >= 'p' && final <= 'y') return Key::Character(static_cast<char>('0' + (final - 'p')));
  switch (final) {
    case 'n':
      return Key::Character('.');
    case 'k':
      return Key::Character('+');
    case 'm':
      return Key::Character('-');
    case 'j':
      return Key::Character('*');
    case 'o':
      return Key::Character('/');
    case 'l':
      return Key::Character(',');
    case 'X':
      return Key::Character('=');
    case 'M':
      return Key::Of(Key::Kind::enter);
    default:
      return std::nullopt;
  }
}

bool IsKeypadForm(std::string_view sequence) {
  return sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == escapeByte &&
         sequence[1] == 'O' && KeypadKey(static_cast<unsigned char>(sequence[2])).has_value();
}

// How far the start of `held` follows the standard forms: ESC [ or ESC O with parameters and
// intermediates (0x20 to 0x3f) up to a final byte (0x40 to 0x7e); one UTF-8 character; any other
// single byte. An ESC followed by anything else begins no form: it is broken off after the ESC.
struct Form {
  enum class State { incomplete, complete, broken };
  State state;
  std::size_t length;  // complete: the form's bytes; broken: the bytes before the one that broke it
};

Form ParseForm(std::string_view held) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(held[i]); };
  if (byte(0) == escapeByte) {
    if (held.size() == 1) return {Form::State::incomplete, 1};
    if (held[1] == '[' || held[1] == 'O') {
      for (std::size_t i = 2; i < held.size(); ++i) {
        if (byte(i) >= 0x20 && byte(i) <= 0x3f) continue;
        if (byte(i) >= 0x40 && byte(i) <= 0x7e) return {Form::State::complete, i + 1};
        return {Form::State::broken, i};
      }
      return {Form::State::incomplete, held.size()};
    }
    return {Form::State::broken, 1};
  }
  if (IsUtf8Lead(byte(0))) {
    const std::size_t continuations = byte(0) < 0xe0 ? 1 : byte(0) < 0xf0 ? 2 : 3;
    for (std::size_t i = 1; i < held.size(); ++i) {
      if ((byte(i) & 0xc0) != 0x80) return {Form::State::broken, i};
      if (i == continuations) return {Form::State::complete, i + 1};
    }
    return {Form::State::incomplete, held.size()};
  }
  return {Form::State::complete, 1};
}

// The key of a complete standard form.
Key FormKey(std::string_view form) {
  if (form.size() == 3 && static_cast<unsigned char>(form[0]) == escapeByte) {
    if (form[1] == 'O') {
      if (auto key = KeypadKey(static_cast<unsigned char>(form[2]))) return *key;
    }
    if ((form[1] == 'O' || form[1] == '[') && form[2] == 'D') return Key::Of(Key::Kind::left);
  }
  return otherKey;
}

// A sequence given up: a lone ESC is the escape key, anything else one ignored key.
Key AbandonedKey(std::string_view bytes) {
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) == escapeByte) {
    return Key::Of(Key::Kind::escape);
  }
  return otherKey;
}

}  // namespace

KeyDecoder::KeyDecoder(KeyStrings strings) {
  for (auto& [sequence, key] : strings.sequences) {
    if (sequence.empty() || sequence.size() > heldLimit) continue;
    const auto first = static_cast<unsigned char>(sequence[0]);
    // Typed characters and the fixed bytes keep their meaning; so do the keypad and the paste
    // markers.
    if (IsPrintable(first) || (IsFixedByte(first) && first != escapeByte)) continue;
    if (sequence.size() == 1 && first == escapeByte) continue;
    if (IsKeypadForm(sequence) || sequence == pasteStart || sequence == pasteEnd) continue;
    if (!strings_.emplace(sequence, key).second) continue;  // the first listing stands
    if (first != escapeByte) startsString_[first] = true;
    for (std::size_t length = 1; length < sequence.size(); ++length) {
      prefixes_.insert(sequence.substr(0, length));
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  std::size_t next = 0;
  for (;;) {
    if (!replay_.empty()) {
      const auto byte = static_cast<unsigned char>(replay_[0]);
      replay_.erase(0, 1);
      Take(byte);
    } else if (next < bytes.size()) {
      Take(static_cast<unsigned char>(bytes[next++]));
    } else {
      return;
    }
  }
}

std::optional<DecodedInput> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  DecodedInput input = ready_.front();
  ready_.pop_front();
  return input;
}

bool KeyDecoder::Waiting() const {
  return !held_.empty() || skipping_;
}

void KeyDecoder::Expire() {
  while (Waiting()) {
    if (skipping_) {
      skipping_ = false;
      if (!inPaste_) EmitKey(otherKey);
    } else if (inPaste_) {
      held_.clear();
    } else {
      Settle(true);
    }
    Feed({});  // what a decision gave back is read again, and may be held once more
  }
}

void KeyDecoder::Emit(DecodedInput input) {
  ready_.push_back(input);
}

void KeyDecoder::Take(unsigned char byte) {
  if (skipping_) return TakeSkipped(byte);
  if (inPaste_) return TakeInPaste(byte);
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = false;
  if (held_.empty()) {
    switch (byte) {
      case '\r':
        afterCarriageReturn_ = true;
        return EmitKey(Key::Of(Key::Kind::enter));
      case '\n':
        if (!afterCarriageReturn) EmitKey(Key::Of(Key::Kind::enter));
        return;
      case 0x08:
      case 0x7f:
        return EmitKey(Key::Of(Key::Kind::backspace));
      case 0x03:
        return Emit({DecodedInput::Kind::interrupt, otherKey});
      case 0x1a:
        return Emit({DecodedInput::Kind::suspend, otherKey});
      default:
        break;
    }
    if (IsPrintable(byte)) return EmitKey(Key::Character(static_cast<char>(byte)));
    if (byte != escapeByte && !IsUtf8Lead(byte) && !startsString_[byte]) {
      return EmitKey(otherKey);
    }
  }
  held_ += static_cast<char>(byte);
  Settle(false);
}

// Holds `held_` while it may still grow into a longer sequence, and decides it otherwise.
void KeyDecoder::Settle(bool expired) {
  if (held_.empty()) return;
  if (!expired) {
    if (prefixes_.contains(held_)) return;  // a key string of the description may follow
    if (!strings_.contains(held_) && ParseForm(held_).state == Form::State::incomplete) {
      if (held_.size() < heldLimit) return;
      held_.clear();
      skipping_ = true;  // too long to hold: one ignored key, ended by its final byte
      return;
    }
  }
  Decide();
}

// Takes the longest key from the start of `held_`, the description's strings before the
// standard forms at equal length, and gives the bytes after it back to be read again.
void KeyDecoder::Decide() {
  std::size_t stringLength = 0;
  Key stringKey;
  for (std::size_t length = held_.size(); length > 0; --length) {
    auto found = strings_.find(std::string_view(held_).substr(0, length));
    if (found != strings_.end()) {
      stringLength = length;
      stringKey = found->second;
      break;
    }
  }

  const Form form = ParseForm(held_);
  const std::size_t formLength = form.state == Form::State::incomplete ? held_.size() : form.length;
  std::size_t used = formLength;
  if (stringLength > 0 && stringLength >= formLength) {
    used = stringLength;
    EmitKey(stringKey);
  } else {
    const std::string_view bytes = std::string_view(held_).substr(0, formLength);
    if (form.state != Form::State::complete) {
      EmitKey(AbandonedKey(bytes));
    } else if (bytes == pasteStart) {
      inPaste_ = true;
    } else if (bytes != pasteEnd) {
      EmitKey(FormKey(bytes));
    }
  }
  replay_.insert(0, held_, used);
  held_.clear();
}

// Inside a paste only the standard forms are held, to find its end; none of them is a key.
void KeyDecoder::TakeInPaste(unsigned char byte) {
  if (held_.empty()) {
    if (byte == escapeByte) {
      held_ += static_cast<char>(byte);
    } else if (IsPrintable(byte)) {
      EmitKey(Key::Character(static_cast<char>(byte)));
    }
    return;
  }
  held_ += static_cast<char>(byte);
  const Form form = ParseForm(held_);
  switch (form.state) {
    case Form::State::incomplete:
      if (held_.size() >= heldLimit) {
        held_.clear();
        skipping_ = true;
      }
      return;
    case Form::State::complete:
      if (held_ == pasteEnd) inPaste_ = false;
      held_.clear();
      return;
    case Form::State::broken:
      replay_.insert(0, held_, form.length);
      held_.clear();
      return;
  }
}

void KeyDecoder::TakeSkipped(unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3f) return;
  skipping_ = false;
  if (!inPaste_) EmitKey(otherKey);
  if (byte >= 0x40 && byte <= 0x7e) return;
  replay_.insert(0, 1, static_cast<char>(byte));
}

}  // namespace vantorel
