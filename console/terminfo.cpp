#include "console/terminfo.h"

#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// term.h defines a macro for every capability name (`lines`, `columns`, ...): it comes last, and
// no name below is one but `columns`, the field of the window's width, whose macro (the
// description's own width, never read here) is undone.
#include <term.h>
#undef columns

namespace vantorel {

namespace {

// The functions of the terminal library that the descriptions are read with, and its table of
// the capabilities' names; term.h gives their types. The library is loaded when the first
// terminal is opened (or the first capability filled in), so that a command that shows no
// screen neither loads it nor has the loader bind its symbols at start-up.
struct TerminfoLibrary {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::set_curterm) setCurterm = nullptr;
  decltype(&::del_curterm) delCurterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetflag) tigetflag = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
  const char* const* stringNames = nullptr;  // strnames: the standard string capabilities' names
  std::string problem;                       // why the library cannot be used; empty when it can
};

// `symbol` of the library `handle` into `entry`; false where the library has none.
template <typename T>
bool Find(void* handle, const char* symbol, T& entry) {
  void* address = dlsym(handle, symbol);
  if (address == nullptr) return false;
  static_assert(sizeof entry == sizeof address);
  std::memcpy(&entry, &address, sizeof entry);
  return true;
}

TerminfoLibrary LoadTerminfoLibrary() {
  TerminfoLibrary library;
  // Never closed: the library stays for the life of the process, as a linked one would.
  void* handle = dlopen(VANTOREL_TINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr ||
      !(Find(handle, "setupterm", library.setupterm) &&
        Find(handle, "set_curterm", library.setCurterm) &&
        Find(handle, "del_curterm", library.delCurterm) &&
        Find(handle, "tigetstr", library.tigetstr) &&
        Find(handle, "tigetflag", library.tigetflag) && Find(handle, "tiparm", library.tiparm) &&
        Find(handle, "strnames", library.stringNames))) {
    const char* error = dlerror();
    library = TerminfoLibrary();
    library.problem = std::string("the terminal library cannot be loaded (") +
                      (error != nullptr ? error : VANTOREL_TINFO_SONAME) + ")";
  }
  return library;
}

// The library, loaded the first time it is asked for.
const TerminfoLibrary& Terminfo() {
  static const TerminfoLibrary library = LoadTerminfoLibrary();
  return library;
}

bool Present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Deletes the description set up last, if any.
void Release() {
  const TerminfoLibrary& library = Terminfo();
  if (!library.problem.empty()) return;
  if (TERMINAL* last = library.setCurterm(nullptr)) library.delCurterm(last);
}

// The string capability `name` of the description set up, empty when it has none.
std::string String(const char* name) {
  const char* value = Terminfo().tigetstr(name);
  return Present(value) ? std::string(value) : std::string();
}

bool Flag(const char* name) {
  return Terminfo().tigetflag(name) > 0;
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

// `form`, a parameterised capability, with its two parameters filled in, padding removed. It
// needs no description set up; empty without the terminal library.
std::string Filled(const std::string& form, int first, int second) {
  const TerminfoLibrary& library = Terminfo();
  if (!library.problem.empty()) return std::string();
  const char* value = library.tiparm(form.c_str(), first, second);
  return Present(value) ? WithoutPadding(value) : std::string();
}

// `form` filled in where it is plain text around one decimal of one parameter (%p1%d or %p2%d,
// one %i before it adding one), as the counted moves and the parts of cup are on most
// terminals: the same bytes as tiparm's, made without it. Nothing for any other form, nor for
// one with a second %i (which terminfo libraries take differently).
std::optional<std::string> Decimal(std::string_view form, int first, int second) {
  std::string text;
  int increments = 0;
  bool written = false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] != '%') {
      text += form[i];
      continue;
    }
    const std::string_view operation = form.substr(i + 1);
    if (operation.starts_with('i')) {
      if (++increments > 1) return std::nullopt;
      i += 1;
    } else if (!written && (operation.starts_with("p1%d") || operation.starts_with("p2%d"))) {
      text += std::to_string((operation[1] == '1' ? first : second) + increments);
      written = true;
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  if (!written) return std::nullopt;
  return WithoutPadding(std::move(text));
}

// Filled, the quick way where there is one.
std::string QuicklyFilled(const std::string& form, int first, int second) {
  std::optional<std::string> text = Decimal(form, first, second);
  return text ? std::move(*text) : Filled(form, first, second);
}

// A parameterised string of two parameters as two, each using one of them: the bytes of the
// whole are those of the first part followed by those of the second.
struct SplitForm {
  std::string rowForm;     // uses %p1 alone
  std::string columnForm;  // uses %p2 alone
  bool columnFirst = false;
};

// Whether the %-operation whose letters begin at `at` writes the value on top of the stack, as
// %d, %2d, %03d, %:-3d, %x or %c do; `next` is then just after it.
bool Output(std::string_view form, std::size_t at, std::size_t& next) {
  std::size_t i = at;
  if (i < form.size() && form[i] == ':') ++i;
  while (i < form.size() && std::string_view("-+# ").find(form[i]) != std::string_view::npos) ++i;
  while (i < form.size() && form[i] >= '0' && form[i] <= '9') ++i;
  if (i < form.size() && form[i] == '.') {
    ++i;
    while (i < form.size() && form[i] >= '0' && form[i] <= '9') ++i;
  }
  if (i >= form.size() || std::string_view("doxXc").find(form[i]) == std::string_view::npos) {
    return false;
  }
  next = i + 1;
  return true;
}

// `form` cut where everything before uses one parameter and everything after the other, the stack
// empty at the cut; nothing where there is no such cut or the form uses what this reading does
// not follow (conditions, variables, strings, values taken from an empty stack, a second %i). A
// %i before the cut, which increments both parameters, is repeated at the start of the second
// part.
std::optional<SplitForm> Split(std::string_view form) {
  int depth = 0;  // the values on the stack
  int firstParameter = 0;
  int secondParameter = 0;
  std::size_t cut = 0;
  std::size_t lastEnd =
      std::string_view::npos;  // just after the last output that emptied the stack
  int increments = 0;
  int incrementsAtEnd = 0;
  int incrementsBeforeCut = 0;
  for (std::size_t i = 0; i < form.size();) {
    if (form[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 >= form.size()) return std::nullopt;
    const char op = form[i + 1];
    std::size_t next = i + 2;
    if (op == '%') {
      // a percent sign written out
    } else if (op == 'i') {
      if (++increments > 1) return std::nullopt;
    } else if (op == 'p') {
      if (next >= form.size() || (form[next] != '1' && form[next] != '2')) return std::nullopt;
      const int parameter = form[next] - '0';
      ++next;
      if (firstParameter == 0) {
        firstParameter = parameter;
      } else if (parameter != firstParameter) {
        if (secondParameter == 0) {
          // The second part begins after the first's last output, nothing left on the stack.
          if (depth != 0 || lastEnd == std::string_view::npos) return std::nullopt;
          secondParameter = parameter;
          cut = lastEnd;
          incrementsBeforeCut = incrementsAtEnd;
        }
      } else if (secondParameter != 0) {
        return std::nullopt;  // the first parameter again after the second
      }
      ++depth;
    } else if (op == '{') {
      const std::size_t close = form.find('}', next);
      if (close == std::string_view::npos || close == next) return std::nullopt;
      for (std::size_t d = next; d < close; ++d) {
        if (form[d] < '0' || form[d] > '9') return std::nullopt;
      }
      next = close + 1;
      ++depth;
    } else if (op == '\'') {
      if (next + 1 >= form.size() || form[next] == '\\' || form[next + 1] != '\'') {
        return std::nullopt;
      }
      next += 2;
      ++depth;
    } else if (std::string_view("+-*/m&|^=<>AO").find(op) != std::string_view::npos) {
      if (depth < 2) return std::nullopt;
      --depth;
    } else if (op == '!' || op == '~') {
      if (depth < 1) return std::nullopt;
    } else if (Output(form, i + 1, next)) {
      if (depth < 1) return std::nullopt;
      if (--depth == 0) {
        lastEnd = next;
        incrementsAtEnd = increments;
      }
    } else {
      return std::nullopt;
    }
    i = next;
  }
  if (depth != 0 || secondParameter == 0) return std::nullopt;
  std::string first(form.substr(0, cut));
  std::string second = incrementsBeforeCut > 0 ? "%i" : "";
  second += form.substr(cut);
  if (firstParameter == 1) return SplitForm{std::move(first), std::move(second), false};
  return SplitForm{std::move(second), std::move(first), true};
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
  c.regionForm = String("csr");
  if (!c.regionForm.empty()) c.scrollRegion = Filled(c.regionForm, 0, scrollingRows - 1);
  c.enterAlternate = Capability("smcup");
  c.exitAlternate = Capability("rmcup");
  c.keypadOn = Capability("smkx");
  c.keypadOff = Capability("rmkx");
  c.attributesOff = Capability("sgr0");
  c.cursorVisible = Capability("cnorm");
  c.address = ExpandAddresses(String("cup"));
  c.toColumn = ExpandTable(String("hpa"), 0, screenColumns);
  c.right = ExpandTable(String("cuf"), 1, screenColumns + 1);
  c.left = ExpandTable(String("cub"), 1, screenColumns + 1);
  c.down = ExpandTable(String("cud"), 1, screenRows + 1);
  c.up = ExpandTable(String("cuu"), 1, screenRows + 1);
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
  const char* const* names = Terminfo().stringNames;
  for (int i = 0; names[i] != nullptr; ++i) {
    const std::string_view name = names[i];
    if (name.size() < 2 || name[0] != 'k' || name == "kmous") continue;
    if (name == "kbs" || name == "kcub1" || name == "kent") continue;
    add(names[i], otherKey);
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

// Checked against tiparm at both ends; should either differ, every value is filled by it.
std::vector<std::string> ExpandTable(std::string_view form, int from, int to) {
  std::vector<std::string> table;
  if (form.empty() || to <= from) return table;
  const std::string whole(form);
  table.resize(static_cast<std::size_t>(to));
  for (int value = from; value < to; ++value) table[value] = QuicklyFilled(whole, value, 0);
  if (table[from] != Filled(whole, from, 0) || table[to - 1] != Filled(whole, to - 1, 0)) {
    for (int value = from; value < to; ++value) table[value] = Filled(whole, value, 0);
  }
  return table;
}

// Where cup splits, 105 strings instead of 2000, most often made without tiparm. The parts are
// checked against the whole at the corners and in the middle; should they differ, every cell is
// filled in whole.
CursorAddresses ExpandAddresses(std::string_view form) {
  CursorAddresses addresses;
  if (form.empty()) return addresses;
  const std::string whole(form);
  if (std::optional<SplitForm> split = Split(form)) {
    for (int row = 0; row < screenRows; ++row) {
      addresses.rowParts.push_back(QuicklyFilled(split->rowForm, row, 0));
    }
    for (int column = 0; column < screenColumns; ++column) {
      addresses.columnParts.push_back(QuicklyFilled(split->columnForm, 0, column));
    }
    addresses.columnFirst = split->columnFirst;
    bool same = true;
    for (auto [row, column] :
         {std::pair{1, 1}, std::pair{screenRows, screenColumns}, std::pair{1, screenColumns},
          std::pair{screenRows, 1}, std::pair{screenRows / 2, screenColumns / 2}}) {
      same = same && addresses.At(row, column) == Filled(whole, row - 1, column - 1);
    }
    if (same) return addresses;
    addresses = CursorAddresses();
  }
  addresses.cells.reserve(static_cast<std::size_t>(screenRows * screenColumns));
  for (int cell = 0; cell < screenRows * screenColumns; ++cell) {
    addresses.cells.push_back(Filled(whole, cell / screenColumns, cell % screenColumns));
  }
  return addresses;
}

void ResizeCapabilities(TerminalCapabilities& capabilities, int rows, int columns) {
  capabilities.rows = rows;
  capabilities.columns = columns;
  capabilities.wholeRegion = capabilities.regionForm.empty()
                                 ? std::string()
                                 : Filled(capabilities.regionForm, 0, rows - 1);
}

// The window's size is named apart from term.h's macros for the description's own (`lines`,
// `columns`).
std::optional<TerminalDescription> ReadTerminalDescription(const char* type, int fd, int windowRows,
                                                           int windowColumns, bool utf8) {
  if (!TerminfoUnavailable().empty()) return std::nullopt;
  Release();
  int result = 0;
  if (Terminfo().setupterm(type, fd, &result) != 0 || result != 1) {
    Release();
    return std::nullopt;
  }
  TerminalDescription description{Capabilities(utf8), Keys()};
  Release();
  ResizeCapabilities(description.capabilities, windowRows, windowColumns);
  return description;
}

std::string TerminfoUnavailable() {
  return Terminfo().problem;
}

}  // namespace vantorel
