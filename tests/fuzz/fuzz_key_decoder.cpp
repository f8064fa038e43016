// The key decoder over any byte stream, in any pieces: a 0xff byte of the input ends a piece and
// lets the escape delay pass. Once it has passed nothing is held, every character key is a
// printable one, and every input is taken. Whatever came before, once a paste is closed, Esc
// typed just before a digit is the escape key and the digit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using vantorel::Key;

// Strings of the kinds real descriptions list: a start of the standard forms, one the standard
// grammar would not end, an 8-bit one, a single control byte, one that starts another.
const vantorel::KeyStrings& Strings() {
  static const vantorel::KeyStrings strings{{{"\x1b[[A", Key::Of(Key::Kind::other)},
                                             {"\x1b[2$", Key::Of(Key::Kind::other)},
                                             {"\x9b"
                                              "D",
                                              Key::Of(Key::Kind::left)},
                                             {"\x1c", Key::Of(Key::Kind::backspace)},
                                             {"\x1bOA", Key::Of(Key::Kind::enter)},
                                             {"\x1bOAB", Key::Of(Key::Kind::other)}}};
  return strings;
}

// Takes every input; the last one, when there is one.
std::optional<vantorel::DecodedInput> TakeAll(vantorel::KeyDecoder& decoder) {
  std::optional<vantorel::DecodedInput> last;
  while (auto input = decoder.Next()) {
    if (input->key.kind == Key::Kind::character &&
        (input->key.character < 32 || input->key.character > 126)) {
      std::abort();
    }
    last = input;
  }
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vantorel::KeyDecoder decoder(data[0] % 2 == 0 ? vantorel::KeyStrings{} : Strings());
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\xff');
    decoder.Feed(bytes.substr(0, end));
    TakeAll(decoder);
    if (end == std::string_view::npos) break;
    decoder.Expire();
    if (decoder.Waiting()) std::abort();
    TakeAll(decoder);
    bytes.remove_prefix(end + 1);
  }
  decoder.Expire();
  if (decoder.Waiting()) std::abort();
  TakeAll(decoder);

  decoder.Feed("\x1b[201~");  // ends an open paste; outside one, nothing
  decoder.Expire();
  TakeAll(decoder);
  decoder.Feed("\x1b");
  decoder.Feed("7");
  const auto escape = decoder.Next();
  const auto digit = decoder.Next();
  if (!escape || escape->key != Key::Of(Key::Kind::escape)) std::abort();
  if (!digit || digit->key != Key::Character('7') || decoder.Next() || decoder.Waiting()) {
    std::abort();
  }
  return 0;
}
