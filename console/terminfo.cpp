#include "console/terminfo.h"

#include <string_view>
#include <utility>

// term.h defines a macro for every capability name (`lines`, `columns`, ...): it comes last, and
// no name below is one.
#include <term.h>

namespace vantorel {

namespace {

bool Present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Deletes the description set up last, if any.
void Release() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

// The string capability `name` of the description set up, empty when it has none.
std::string String(const char* name) {
  const char* value = tigetstr(name);
  return Present(value) ? std::string(value) : std::string();
}

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

// A capability without its padding ("$<5>"): the delays were for terminals of long ago, and
// writing them out as characters would show them.
std::string WithoutPadding(std::string text) {
  for (std::size_t start = text.find("$<"); start != std::string::npos;
       start = text.find("$<", start)) {
    std::size_t end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

std::string Capability(const char* name) {
  return WithoutPadding(String(name));
}

// The parameterised capability `name` as a fill of its parameters; empty without it. The fill
// needs no description set up: it keeps the capability's form.
ParameterisedMove::Fill Filler(const char* name) {
  std::string form = String(name);
  if (form.empty()) return {};
  return [form = std::move(form)](int first, int second) {
    const char* value = tiparm(form.c_str(), first, second);
    return Present(value) ? WithoutPadding(value) : std::string();
  };
}

// `name` with 1 to `count` as its parameter, at [1] to [count]; empty without the capability.
ParameterisedMove Counted(const char* name, int count) {
  return ParameterisedMove(Filler(name), count + 1, 0);
}

// The capabilities of the description set up; the window's size is the caller's to set.
TerminalCapabilities Capabilities(bool utf8) {
  TerminalCapabilities c;
  c.utf8 = utf8;
  c.autoMargins = Flag("am");
  c.lateWrap = Flag("xenl");
  c.carriageReturn = Capability("cr");
  c.cursorDown = Capability("cud1");
  c.cursorUp = Capability("cuu1");
  c.cursorLeft = Capability("cub1");
  c.cursorRight = Capability("cuf1");
  c.scrollForward = Capability("ind");
  c.clearScreen = Capability("clear");
  c.clearLineEnd = Capability("el");
  c.region = Filler("csr");
  if (c.region) c.scrollRegion = c.region(0, scrollingRows - 1);
  c.enterAlternate = Capability("smcup");
  c.exitAlternate = Capability("rmcup");
  c.keypadOn = Capability("smkx");
  c.keypadOff = Capability("rmkx");
  c.attributesOff = Capability("sgr0");
  c.cursorVisible = Capability("cnorm");
  c.address = ParameterisedMove(Filler("cup"), screenRows * screenColumns, screenColumns);
  c.toColumn = ParameterisedMove(Filler("hpa"), screenColumns, 0);
  c.right = Counted("cuf", screenColumns);
  c.left = Counted("cub", screenColumns);
  c.down = Counted("cud", screenRows);
  c.up = Counted("cuu", screenRows);
  return c;
}

KeyStrings Keys() {
  const Key otherKey = Key::Of(Key::Kind::other);
  KeyStrings strings;
  const auto add = [&](const char* name, Key key) {
    if (std::string value = String(name); !value.empty()) {
      strings.sequences.emplace_back(std::move(value), key);
    }
  };
  // The three keys the dialogue knows come first, so that they stand where a description gives
  // one string to two keys.
  add("kbs", Key::Of(Key::Kind::backspace));
  add("kcub1", Key::Of(Key::Kind::left));
  add("kent", Key::Of(Key::Kind::enter));
  // Every other key of the standard names; the mouse report is no key and is never enabled.
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const std::string_view name = strnames[i];
    if (name.size() < 2 || name[0] != 'k' || name == "kmous") continue;
    if (name == "kbs" || name == "kcub1" || name == "kent") continue;
    add(strnames[i], otherKey);
  }
  // The modified cursor and editing keys that descriptions list under extended names.
  for (const char* base :
       {"kDC", "kDN", "kEND", "kHOM", "kIC", "kLFT", "kNXT", "kPRV", "kRIT", "kUP", "kBEG"}) {
    add(base, otherKey);
    for (char modifier = '2'; modifier <= '7'; ++modifier) {
      add((std::string(base) + modifier).c_str(), otherKey);
    }
  }
  return strings;
}

}  // namespace

// The window's size is named apart from term.h's macros for the description's own (`lines`,
// `columns`).
std::optional<TerminalDescription> ReadTerminalDescription(const char* type, int fd, int windowRows,
                                                           int windowColumns, bool utf8) {
  Release();
  int result = 0;
  if (setupterm(type, fd, &result) != 0 || result != 1) {
    Release();
    return std::nullopt;
  }
  TerminalDescription description{Capabilities(utf8), Keys()};
  Release();
  ResizeCapabilities(description.capabilities, windowRows, windowColumns);
  return description;
}

}  // namespace vantorel
