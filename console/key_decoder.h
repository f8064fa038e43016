#pragma once
// The keys in the bytes a terminal sends: the key strings of its description, the standard
// CSI and SS3 forms (the keypad in application mode included), and the terminal's own Ctrl+C and
// Ctrl+Z. A sequence that means nothing to the dialogue is one ignored key, never its letters.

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

 private:
  KeyStrings strings_;
  std::string held_;
  bool expired_ = false;
};

}  // namespace vantorel
