#pragma once
// Bytes read from a terminal to the keys of the dialogue: the key strings of the terminal's own
// description, the standard control sequence forms (ESC [ ... and ESC O x) whatever the
// description lists, bracketed paste, and the terminal's Ctrl+C and Ctrl+Z. Pure: it reads and
// writes nothing.

#include <optional>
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

// The key strings of one terminal description: each sequence with the key it stands for.
struct KeyStrings {
  std::vector<std::pair<std::string, Key>> sequences;
};

// The key strings of the terminal set up by setupterm (tigetstr of kbs, kcub1, kent, kf1.., ...).
KeyStrings KeyStringsFromTerminfo();

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyStrings strings);

  void Feed(std::string_view bytes);   // bytes as read from the terminal
  std::optional<DecodedInput> Next();  // the next complete input, if one is complete
  bool Waiting() const;                // bytes held that may still become a longer sequence
  void Expire();                       // the escape delay has passed: held bytes are decided
                                       // (a lone Esc becomes the escape key)
};

}  // namespace vantorel
