// The description's parameterised strings as the renderer gets them, filled in ahead for every
// value the screen needs: the very bytes of the capability filled in for each value alone.

#include "console/terminfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// term.h defines a macro for every capability name: it comes last, and `columns`, a field name
// here, is undone.
#include <term.h>
#undef columns

namespace vantorel {
namespace {

constexpr const char* types[] = {"xterm-256color", "screen", "tmux-256color",
                                 "vt100",          "vt220",  "linux"};

// `form` filled in with (first, second), the padding ("$<5>") taken out.
std::string Filled(const std::string& form, int first, int second) {
  const char* value = tiparm(form.c_str(), first, second);
  std::string text = value != nullptr ? value : "";
  for (std::size_t start; (start = text.find("$<")) != std::string::npos;) {
    const std::size_t end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

// The raw capabilities of `type`, as its description gives them.
struct Forms {
  std::string cup, hpa, cuf, cub, cud, cuu, csr;
};

Forms FormsOf(const char* type) {
  int result = 0;
  EXPECT_EQ(setupterm(type, -1, &result), 0) << type;
  const auto get = [](const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) ? std::string(value)
                                                                          : std::string();
  };
  Forms forms{get("cup"), get("hpa"), get("cuf"), get("cub"), get("cud"), get("cuu"), get("csr")};
  del_curterm(cur_term);
  cur_term = nullptr;
  return forms;
}

// `table` against `form` filled in with each of `from` to `to` - 1.
::testing::AssertionResult SameTable(const std::vector<std::string>& table, const std::string& form,
                                     int from, int to) {
  if (form.empty()) {
    return table.empty() ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << "a table without the capability";
  }
  if (table.size() != static_cast<std::size_t>(to)) {
    return ::testing::AssertionFailure() << "size " << table.size() << " instead of " << to;
  }
  for (int value = from; value < to; ++value) {
    if (table[value] != Filled(form, value, 0)) {
      return ::testing::AssertionFailure()
             << "at " << value << ": " << ::testing::PrintToString(table[value]);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAddresses(const CursorAddresses& addresses,
                                         const std::string& form) {
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const std::string want = Filled(form, row - 1, column - 1);
      if (addresses.At(row, column) != want) {
        return ::testing::AssertionFailure() << row << "," << column << ": "
                                             << ::testing::PrintToString(addresses.At(row, column))
                                             << " instead of " << ::testing::PrintToString(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class FilledAhead : public ::testing::TestWithParam<const char*> {};

// Every address, column address, counted move and region is what the capability gives for it.
TEST_P(FilledAhead, EveryStringIsTheCapabilityFilledInForItsValue) {
  const Forms forms = FormsOf(GetParam());
  std::optional<TerminalDescription> description =
      ReadTerminalDescription(GetParam(), -1, 25, 80, true);
  ASSERT_TRUE(description.has_value());
  TerminalCapabilities& c = description->capabilities;
  ASSERT_FALSE(forms.cup.empty());
  EXPECT_TRUE(SameAddresses(c.address, forms.cup));
  for (int row = 1; row <= screenRows; ++row) {
    EXPECT_EQ(c.Address(row, 7), Filled(forms.cup, row - 1, 6));
  }
  EXPECT_TRUE(SameTable(c.toColumn, forms.hpa, 0, screenColumns)) << "hpa";
  EXPECT_TRUE(SameTable(c.right, forms.cuf, 1, screenColumns + 1)) << "cuf";
  EXPECT_TRUE(SameTable(c.left, forms.cub, 1, screenColumns + 1)) << "cub";
  EXPECT_TRUE(SameTable(c.down, forms.cud, 1, screenRows + 1)) << "cud";
  EXPECT_TRUE(SameTable(c.up, forms.cuu, 1, screenRows + 1)) << "cuu";
  EXPECT_EQ(c.scrollRegion, Filled(forms.csr, 0, 23));
  EXPECT_EQ(c.wholeRegion, Filled(forms.csr, 0, 24));
  ResizeCapabilities(c, 40, 120);
  EXPECT_EQ(c.rows, 40);
  EXPECT_EQ(c.columns, 120);
  EXPECT_EQ(c.wholeRegion, Filled(forms.csr, 0, 39));
  EXPECT_EQ(c.scrollRegion, Filled(forms.csr, 0, 23));
}

// The descriptions in use split their cup: 105 fills at start-up, not 2000.
TEST_P(FilledAhead, TheAddressesAreKeptAsRowAndColumnParts) {
  std::optional<TerminalDescription> description =
      ReadTerminalDescription(GetParam(), -1, 25, 80, true);
  ASSERT_TRUE(description.has_value());
  const CursorAddresses& addresses = description->capabilities.address;
  EXPECT_TRUE(addresses.cells.empty());
  EXPECT_EQ(addresses.rowParts.size(), static_cast<std::size_t>(screenRows));
  EXPECT_EQ(addresses.columnParts.size(), static_cast<std::size_t>(screenColumns));
  EXPECT_FALSE(addresses.columnFirst);
}

INSTANTIATE_TEST_SUITE_P(Types, FilledAhead, ::testing::ValuesIn(types));

// Forms of cup that descriptions use or might: the addresses are the same bytes whether the form
// splits or not, and it splits exactly where one part uses one parameter and the rest the other.
TEST(ExpandAddresses, SplitsWhereEachPartUsesOneParameterAlone) {
  struct Case {
    const char* form;
    bool splits;
    bool columnFirst;
  };
  for (const Case& c : std::vector<Case>{
           {"\x1b[%i%p1%d;%p2%dH", true, false},
           {"\x1b[%i%p1%d;%p2%dH$<5>", true, false},
           {"\x1b[%i%p1%d$<2>;%p2%dH", true, false},
           {"\x1b[%p1%{1}%+%d;%p2%{1}%+%dH", true, false},
           {"\x1b[%i%p1%03d;%p2%:-3dH", true, false},
           {"\x1b=%p1%' '%+%c%p2%' '%+%c", true, false},
           {"\x1b&a%p2%dc%p1%dY", true, true},
           {"\x1b&a%i%p2%dc%p1%dY", true, true},
           {"%i\x1b[%p1%d;%i%p2%dH", false, false},
           {"\x1b[%p1%x;%p2%o%%H", true, false},
           {"\x1b[%p1%p2%+%d;%p2%dH", false, false},
           {"\x1b[%p2%d;%p1%d;%p2%dH", false, false},
           {"%?%p1%{9}%<%t\x1b"
            "A%e\x1b"
            "B%;%p2%d",
            false, false},
           {"\x1b[%p1%Pa%ga%d;%p2%dH", false, false},
           {"\x1b[%p1%dH", false, false},
       }) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.form)));
    const CursorAddresses addresses = ExpandAddresses(c.form);
    EXPECT_TRUE(SameAddresses(addresses, c.form));
    EXPECT_EQ(addresses.cells.empty(), c.splits);
    EXPECT_EQ(addresses.columnFirst, c.columnFirst);
  }
  EXPECT_TRUE(ExpandAddresses("").empty());
  EXPECT_EQ(ExpandAddresses("").At(1, 1), "");
}

// Forms of the counted moves and the column address: the same bytes as the capability filled in
// for each value, whether they are plain decimals or not.
TEST(ExpandTable, EveryValueAsTheCapabilityFillsItIn) {
  for (const char* form :
       {"\x1b[%p1%dC", "\x1b[%i%p1%dG", "%i%i\x1b[%p1%dG", "\x1b[%p1%dC$<2>", "$<1>\x1b[%p1%d%%C",
        "\x1b[%p1%03dC", "\x1b[%p1%{1}%+%dG", "\x1b[%p1%i%dG", "\x1b[%p1%d;%p1%dC",
        "\x1b%p1%' '%+%c", "\x1b[%p2%dC"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(form)));
    EXPECT_TRUE(SameTable(ExpandTable(form, 1, screenColumns + 1), form, 1, screenColumns + 1));
    EXPECT_TRUE(SameTable(ExpandTable(form, 0, screenColumns), form, 0, screenColumns));
  }
  EXPECT_TRUE(ExpandTable("", 1, 81).empty());
}

}  // namespace
}  // namespace vantorel
