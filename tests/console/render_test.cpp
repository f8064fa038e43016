// The renderer: the bytes for one update under real terminal descriptions, and what a terminal
// that obeys them shows afterwards, against the screen model.

#include "console/render.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/code_page.h"
#include "console/number_format.h"
#include "console/terminfo.h"

namespace vantorel {
namespace {

// 45 characters, the trailing blank included: printed from column 1 it leaves the cursor on column
// 46. The wrap test counts on this length to reach column 79 with 34 more characters.
constexpr const char* prompt = "Input change or <enter> to leave unchanged ? ";

// Looks the type up for a window of the given size. When no description is found the test fails
// here, naming the type, and goes on with a default record, so that an empty optional is not
// dereferenced; ASSERT_TRUE would not compile in a function that returns a value.
TerminalCapabilities Of(const char* type, int rows = 25, int columns = 80, bool utf8 = true) {
  std::optional<TerminalDescription> description =
      ReadTerminalDescription(type, -1, rows, columns, utf8);
  EXPECT_TRUE(description.has_value()) << type;
  return description ? description->capabilities : TerminalCapabilities();
}

// A terminal of the ANSI family as the descriptions under test describe it: the moves, the
// scroll region, auto margins with the wrap held back on the last column. Whatever the
// terminals do differently (a move while the wrap is held back, a sequence none of the
// descriptions sends) sets `doubtful`, so that the renderer is held to what all of them do.
class EmulatedTerminal {
 public:
  // One string per cell rather than one char, since a glyph may take several bytes of UTF-8. The
  // scroll region starts as the whole window, row 1 to `rows`.
  EmulatedTerminal(int rows, int columns, bool autoMargins, bool lateWrap)
      : rows_(rows),
        columns_(columns),
        bottom_(rows),
        autoMargins_(autoMargins),
        lateWrap_(lateWrap) {
    cells_.assign(static_cast<std::size_t>(rows * columns), " ");
  }

  // Step returns the index of the first byte it has not consumed, at least i + 1, so the loop
  // ends. Nothing is carried over between calls but the screen state: an escape sequence cut off
  // at the end of `bytes` sets `doubtful` instead of waiting for the next call.
  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  // Rows 1 to `count`, columns 1 to 80, trailing blanks removed.
  std::vector<std::string> Rows(int count) const {
    std::vector<std::string> rows;
    for (int shown = 1; shown <= count; ++shown) {
      std::string text;
      // At checks no bounds, so the window must be at least screenColumns wide and `count` rows
      // high. In a window of 100 columns what stands right of column 80 is not compared.
      int end = screenColumns;
      while (end > 0 && At(shown, end) == " ") --end;
      for (int at = 1; at <= end; ++at) text += At(shown, at);
      rows.push_back(text);
    }
    return rows;
  }

  // Cursor position, counted from 1. While a wrap is held back, `column` stays on the last column,
  // just as after a move there; only `pending_` tells the two apart.
  int row = 1;
  int column = 1;
  // Once set it stays set, so one doubtful sequence fails the update that sent it and those after
  // it.
  bool doubtful = false;

 private:
  // Rows are stored one after another: with 80 columns, row 2 column 1 is cell 80.
  const std::string& At(int r, int c) const { return cells_[(r - 1) * columns_ + (c - 1)]; }
  std::string& At(int r, int c) { return cells_[(r - 1) * columns_ + (c - 1)]; }

  // A row down with the column kept. On the region's last row its contents move up and the cursor
  // stays: with region 1 to 24 in a window of 25 rows, a step down on row 24 drops row 1, blanks
  // row 24 and leaves row 25 alone. On row 25, below the region, nothing happens.
  void Down() {
    if (row == bottom_) {
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 1; c <= columns_; ++c) At(r, c) = At(r + 1, c);
      }
      for (int c = 1; c <= columns_; ++c) At(bottom_, c) = " ";
    } else if (row < rows_) {
      ++row;
    }
  }

  // A held-back wrap is carried out only when the next glyph comes. In 80 columns the 80th glyph
  // leaves the cursor on column 80 with the wrap pending, and the 81st goes to column 1 a row
  // down, scrolling if need be. Without auto margins the cursor stays on the last column and later
  // glyphs overwrite that cell.
  void Put(std::string glyph) {
    if (pending_) {
      pending_ = false;
      column = 1;
      Down();
    }
    At(row, column) = std::move(glyph);
    if (column < columns_) {
      ++column;
    } else if (autoMargins_ && lateWrap_) {
      pending_ = true;
    } else if (autoMargins_) {
      column = 1;
      Down();
    }
  }

  // A relative move while the wrap is held back: terminals differ in where it goes.
  void Moved() {
    if (pending_) doubtful = true;
    pending_ = false;
  }
  // Absolute addresses drop a held-back wrap without doubt, because the target does not depend on
  // where the cursor was. The carriage return does the same in Step.
  void Placed() { pending_ = false; }

  std::size_t Step(std::string_view bytes, std::size_t i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      pending_ = false;
      column = 1;
      return i + 1;
    }
    // A line feed keeps the column, so the renderer has to send a carriage return or a move left
    // when the next text starts elsewhere.
    if (byte == '\n') {
      Moved();
      Down();
      return i + 1;
    }
    if (byte == '\b') {
      Moved();
      // Backspace stops at column 1 and does not climb to the row above, so erasing back across a
      // wrap takes a move up.
      column = std::max(1, column - 1);
      return i + 1;
    }
    if (byte == 0x0f || byte == 0x07) return i + 1;  // character set, bell
    if (byte == 0x1b) return Escape(bytes, i + 1);
    if (byte < 0x20 || byte == 0x7f) {
      doubtful = true;
      return i + 1;
    }
    // The lead byte gives the length of a UTF-8 glyph: 0xc3 starts two bytes, 0xe2 three, 0xf0
    // four. The whole glyph then goes into one cell and moves the cursor one column.
    std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    Put(std::string(bytes.substr(i, length)));
    return i + length;
  }

  // `i` is the byte after the escape character. Sequences not listed here set `doubtful`, so a
  // description that sends something new fails the test instead of being passed over.
  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size()) {
      doubtful = true;
      return i;
    }
    const char kind = bytes[i];
    if (kind == '[') return Control(bytes, i + 1);
    if (kind == 'D') {
      Moved();
      Down();
      return i + 1;
    }
    if (kind == 'M') {  // up a row, at the top of the region scrolling it down
      Moved();
      if (row == top_) {
        for (int r = bottom_; r > top_; --r) {
          for (int c = 1; c <= columns_; ++c) At(r, c) = At(r - 1, c);
        }
        for (int c = 1; c <= columns_; ++c) At(top_, c) = " ";
      } else if (row > 1) {
        --row;
      }
      return i + 1;
    }
    if (kind == '=' || kind == '>') return i + 1;  // keypad modes
    if (kind == '(') return i + 2;                 // character set
    doubtful = true;
    return i + 1;
  }

  // `i` is the first byte after the bracket. Bytes 0x20 to 0x3f are gathered as parameters, and
  // the first byte beyond them names the function.
  std::size_t Control(std::string_view bytes, std::size_t i) {
    std::string parameters;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
           static_cast<unsigned char>(bytes[i]) <= 0x3f) {
      parameters += bytes[i++];
    }
    if (i >= bytes.size()) {
      doubtful = true;
      return i;
    }
    const char final = bytes[i];
    if (!parameters.empty() && parameters[0] == '?') return i + 1;  // private modes
    std::vector<int> numbers;
    std::size_t start = 0;
    // Splits at semicolons, an empty field counting as 0: "4;20" gives 4 and 20, ";5" gives 0 and
    // 5, and no parameters at all give a single 0. `numbers` is therefore not empty below.
    for (;;) {
      std::size_t end = parameters.find(';', start);
      std::string number = parameters.substr(start, end - start);
      numbers.push_back(number.empty() ? 0 : std::stoi(number));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // A parameter left out or zero means 1, so a bare H goes to row 1, column 1 and a bare C moves
    // one column right.
    auto n = [&](std::size_t index) {
      return index < numbers.size() && numbers[index] > 0 ? numbers[index] : 1;
    };
    switch (final) {
      case 'H':
        Placed();
        row = std::min(n(0), rows_);
        column = std::min(n(1), columns_);
        break;
      case 'C':
        Moved();
        column = std::min(column + n(0), columns_);
        break;
      case 'D':
        Moved();
        column = std::max(column - n(0), 1);
        break;
      case 'A':
        Moved();
        // A move up from inside or below the region stops at its top row; only from above the
        // region does it reach row 1.
        row = std::max(row - n(0), row >= top_ ? top_ : 1);
        break;
      case 'B':
        Moved();
        // The counterpart at the bottom: with region 1 to 24 in 25 rows, five down from row 23
        // ends on row 24, not 25, and nothing scrolls. Row 25 is reached by an absolute address.
        row = std::min(row + n(0), row <= bottom_ ? bottom_ : rows_);
        break;
      case 'G':
        Placed();
        column = std::min(n(0), columns_);
        break;
      // Erasing leaves the cursor in place, but while a wrap is held back it counts as doubtful
      // like a relative move.
      case 'K':
        Moved();
        for (int c = column; c <= columns_; ++c) At(row, c) = " ";
        break;
      // The parameter is not read: J and 2J both clear from the cursor on. After the H that comes
      // first in the expected clears, that is the whole window.
      case 'J':
        Moved();
        for (int c = column; c <= columns_; ++c) At(row, c) = " ";
        for (int r = row + 1; r <= rows_; ++r) {
          for (int c = 1; c <= columns_; ++c) At(r, c) = " ";
        }
        break;
      // Setting the region also sends the cursor home, so a position reached before it is lost.
      // With no parameters the region is the whole window again.
      case 'r':
        Placed();
        top_ = n(0);
        bottom_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : rows_;
        row = 1;
        column = 1;
        break;
      case 'm':
      case 't':
        break;
      default:
        doubtful = true;
    }
    return i + 1;
  }

  int rows_;
  int columns_;
  int top_ = 1;
  int bottom_;
  bool autoMargins_;
  bool lateWrap_;
  // Set after a glyph in the last column when the terminal wraps late; the next glyph, carriage
  // return or move clears it.
  bool pending_ = false;
  std::vector<std::string> cells_;
};

// What the terminal should show for `screen`: its rows in the terminal's glyphs.
std::vector<std::string> Shown(const Screen& screen, int rows, bool utf8) {
  std::vector<std::string> shown;
  for (int row = 1; row <= rows; ++row) {
    std::string text;
    std::string line = screen.RowText(row);
    // On a blank row find_last_not_of gives npos, which plus 1 is 0, so the whole line is erased.
    // Trailing blanks go here because EmulatedTerminal::Rows drops them too.
    line.erase(line.find_last_not_of(' ') + 1);
    for (char cell : line) text += VisibleText(static_cast<unsigned char>(cell), utf8);
    shown.push_back(text);
  }
  return shown;
}

// A run of updates, each checked on the terminal against the model.
class Updates {
 public:
  Updates(const TerminalCapabilities& capabilities, int rows)
      : capabilities_(capabilities),
        rows_(rows),
        terminal_(capabilities.rows, capabilities.columns, capabilities.autoMargins,
                  capabilities.lateWrap) {}

  ::testing::AssertionResult Show(const Screen& next) {
    // The first update has no earlier screen and is rendered as for a fresh terminal. Later ones
    // are rendered against the screen of the call before, which is why `shown_` is replaced on
    // each call.
    std::string bytes = Render(started_ ? &shown_ : nullptr, next, capabilities_);
    started_ = true;
    shown_ = next;
    bytes_ += bytes.size();
    terminal_.Feed(bytes);
    // In a window of 24 rows the model's last row has no place and is not compared; in one of 30
    // rows those below the model are not looked at.
    const int visible = std::min(rows_, screenRows);
    std::vector<std::string> want = Shown(next, visible, capabilities_.utf8);
    std::vector<std::string> have = terminal_.Rows(visible);
    if (have != want || terminal_.doubtful) {
      std::string message = terminal_.doubtful ? "doubtful bytes\n" : "";
      for (int row = 0; row < visible; ++row) {
        // A row that differs is marked with "! " and followed by the wanted text after "= ".
        message += (have[row] == want[row] ? "  " : "! ") + have[row] + "\n";
        if (have[row] != want[row]) message += "= " + want[row] + "\n";
      }
      return ::testing::AssertionFailure() << message << ::testing::PrintToString(bytes);
    }
    // The model's cursor may stand on a row the window lacks; it is then expected on the window's
    // last row.
    const int wantRow = std::min(next.CursorRow(), rows_);
    if (terminal_.row != wantRow || terminal_.column != next.CursorColumn()) {
      return ::testing::AssertionFailure()
             << "cursor at " << terminal_.row << "," << terminal_.column << " instead of "
             << wantRow << "," << next.CursorColumn() << "\n"
             << ::testing::PrintToString(bytes);
    }
    return ::testing::AssertionSuccess();
  }

  std::size_t bytes() const { return bytes_; }

 private:
  // Held by reference: the record must outlive the Updates object.
  const TerminalCapabilities& capabilities_;
  int rows_;
  EmulatedTerminal terminal_;
  Screen shown_;
  bool started_ = false;
  std::size_t bytes_ = 0;
};

void TitleScreen(Screen& screen) {
  screen.ClearScreen();
  screen.SetCursor(4, 20);
  screen.PrintText("Vantorel System Configuration Utility");
  screen.SetCursor(5, 20);
  screen.PrintText("This Utility requires a QKT.CNF file");
  screen.EndLine();
}

// A screen of review lines down to a prompt on row 24.
Screen ReviewScreen() {
  Screen screen;
  // Forty line ends from row 1: 23 of them bring the cursor to row 24 and the other 17 scroll, so
  // the rows above the last prompt are full.
  for (int line = 0; line < 20; ++line) {
    screen.PrintText("Two port splitter loss                      ");
    screen.PrintText(FixedText(1.2f + static_cast<float>(line)));
    screen.EndLine();
    screen.Write(prompt);
    screen.EndLine();
  }
  screen.Write(prompt);
  return screen;
}

// Every kind of update against the model: teletype output down through the scroll region, wraps
// into and out of column 80, Backspace back across them, clears, bytes outside ASCII, and many
// lines at once.
::testing::AssertionResult ReplaySession(const TerminalCapabilities& capabilities) {
  Updates updates(capabilities, capabilities.rows);
  Screen screen;
  if (auto shown = updates.Show(screen); !shown) return shown;
  TitleScreen(screen);
  if (auto shown = updates.Show(screen); !shown) return shown;
  screen.ClearScreen();
  // A fixed seed, and plain remainders instead of library distributions: the standard fixes the
  // generator's output, so a failing step number names the same step on the next run.
  std::mt19937 random(7);
  for (int step = 0; step < 400; ++step) {
    auto show = [&] {
      ::testing::AssertionResult shown = updates.Show(screen);
      if (!shown) shown << "\nat step " << step;
      return shown;
    };
    switch (random() % 8) {
      case 0:
      case 1:
        screen.PrintText("Two port splitter loss                      ");
        screen.PrintText(FixedText(static_cast<float>(random() % 100) / 8));
        screen.EndLine();
        break;
      case 2:
        screen.Write(prompt);
        break;
      case 3:
        for (unsigned typed = random() % 40; typed > 0; --typed) {
          screen.Write(std::string(1, static_cast<char>('a' + random() % 26)));
          // Shown after each character, as typing would be, so that wraps are met one glyph at a
          // time.
          if (auto shown = show(); !shown) return shown;
        }
        break;
      case 4:
        for (unsigned erased = random() % 40; erased > 0; --erased) {
          screen.EraseBack();
          if (auto shown = show(); !shown) return shown;
        }
        break;
      case 5:
        screen.EndLine();
        if (random() % 2) screen.EndLine();
        break;
      case 6:
        // Control bytes and bytes above 0x7f given as text. If the escape reached the terminal
        // raw, it would clear part of the window and the rows would no longer match the model.
        screen.PrintText(std::string("\x1b[2J\x9b\x07\xe9 file text ") +
                         std::string(random() % 70, 'x'));
        screen.NextZone();
        break;
      case 7:
        if (random() % 10 == 0) screen.ClearScreen();
        // Up to 29 lines before a single Show: the model may scroll by more rows than the region
        // has between two renderings.
        for (int line = random() % 30; line > 0; --line) {
          screen.PrintText("A line of many " + std::to_string(line));
          screen.EndLine();
        }
        break;
    }
    if (auto shown = show(); !shown) return shown;
  }
  return ::testing::AssertionSuccess();
}

class RenderOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderOnTerminal, TheTerminalShowsTheModelAfterEveryUpdate) {
  // The model's own size, the smallest window that fits, and a larger one, where column 80 is not
  // the margin and the terminal does not wrap there by itself.
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{30, 100}}) {
    for (bool utf8 : {true, false}) {
      EXPECT_TRUE(ReplaySession(Of(GetParam(), rows, columns, utf8)))
          << rows << "x" << columns << (utf8 ? " UTF-8" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, RenderOnTerminal,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color", "vt100",
                                           "vt220", "linux"));

// Descriptions that lack what the others have: the renderer falls back on what remains.
TEST(RenderWithout, AScrollRegionOrAWrapHeldBackOrAutoMargins) {
  struct Case {
    const char* what;
    std::function<void(TerminalCapabilities&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"no scroll region: rows repainted where they now stand",
            [](TerminalCapabilities& t) { t.scrollRegion.clear(); }},
           {"no scroll region in a window of 24 rows: the window's own scroll",
            [](TerminalCapabilities& t) {
              t.scrollRegion.clear();
              t.rows = 24;
            }},
           {"a wrap at once on the last column",
            [](TerminalCapabilities& t) { t.lateWrap = false; }},
           {"no auto margins",
            [](TerminalCapabilities& t) {
              t.autoMargins = false;
              t.lateWrap = false;
            }},
           {"no column address, no counted moves, no clear to the line end",
            [](TerminalCapabilities& t) {
              t.toColumn.clear();
              t.right.clear();
              t.left.clear();
              t.up.clear();
              t.down.clear();
              t.clearLineEnd.clear();
            }},
           {"nothing but the address and the clear",
            [](TerminalCapabilities& t) {
              // Starts from a default record and takes over only how the terminal behaves at the
              // margin, its character set, the address and the clear. The other strings are empty
              // and the window size is the record's default.
              TerminalCapabilities bare;
              bare.autoMargins = t.autoMargins;
              bare.lateWrap = t.lateWrap;
              bare.utf8 = t.utf8;
              bare.address = t.address;
              bare.clearScreen = t.clearScreen;
              t = bare;
            }},
       }) {
    // A new copy for each case, so that changes do not add up. Updates builds the emulated
    // terminal from the changed record, so it wraps as the record says.
    TerminalCapabilities capabilities = Of("screen");
    c.change(capabilities);
    EXPECT_TRUE(ReplaySession(capabilities)) << c.what;
  }
}

// The bytes themselves for the updates of a session, under three descriptions.
struct Golden {
  const char* type;
  const char* what;
  std::string bytes;
};

class RenderBytes : public ::testing::Test {
 protected:
  static std::string Bytes(const char* type, const Screen* shown, const Screen& next) {
    return Render(shown, next, Of(type));
  }
};

TEST_F(RenderBytes, TheTitleScreenOnAFreshTerminal) {
  Screen title;
  TitleScreen(title);
  // The first text, 37 characters from column 20, leaves the cursor on column 57. A line feed and
  // 37 left take 6 bytes, the address of row 5, column 20 takes 7.
  for (const Golden& g : std::vector<Golden>{
           {"xterm-256color", "region, clear, address, one move down and back",
            "\x1b[1;24r\x1b[H\x1b[2J\x1b[4;20HVantorel System Configuration Utility\n"
            "\x1b[37DThis Utility requires a QKT.CNF file\r\n"},
           {"screen", "the same with screen's clear",
            "\x1b[1;24r\x1b[H\x1b[J\x1b[4;20HVantorel System Configuration Utility\n"
            "\x1b[37DThis Utility requires a QKT.CNF file\r\n"},
           {"vt100", "padding removed",
            "\x1b[1;24r\x1b[H\x1b[J\x1b[4;20HVantorel System Configuration Utility\n"
            "\x1b[37DThis Utility requires a QKT.CNF file\r\n"},
       }) {
    EXPECT_EQ(Bytes(g.type, nullptr, title), g.bytes) << g.type << ": " << g.what;
  }
}

TEST_F(RenderBytes, ALineEndOnRowTwentyFourIsTheTerminalsOwnScroll) {
  Screen shown = ReviewScreen();
  Screen next = shown;
  next.EndLine();
  next.EndLine();
  // The label is 22 letters and 22 blanks, and the number starts with a blank of its own: after
  // the letters the cursor is on column 23, and one move of 23 reaches the digits on column 46.
  next.PrintText("Two port splitter loss                      ");
  next.PrintText(FixedText(3.5f));
  next.EndLine();
  next.Write(prompt);
  // Carriage return and index for each line end, the label's blanks skipped by one move.
  const std::string bytes = "\r\n\nTwo port splitter loss\x1b[23C3.50\r\n" + std::string(prompt);
  for (const char* type : {"xterm-256color", "screen", "vt100"}) {
    EXPECT_EQ(Bytes(type, &shown, next), bytes) << type;
  }
  // This type's index is escape D instead of a line feed. The literals are split after \x1b
  // because D is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(Bytes("vt220", &shown, next),
            "\r\x1b"
            "D\x1b"
            "DTwo port splitter loss\x1b[23C3.50\r\x1b"
            "D" +
                std::string(prompt));
}

TEST_F(RenderBytes, AWrapIntoColumnEightyAndBackspaceAcrossIt) {
  Screen shown = ReviewScreen();
  shown.Write(std::string(34, 'a'));  // up to column 79
  Screen wrapped = shown;
  wrapped.Write("b");  // column 80: the line ends and rows 1 to 24 scroll
  Screen erased = wrapped;
  erased.EraseBack();  // back onto column 80 of row 23
  Screen twice = erased;
  twice.EraseBack();
  // The terminal holds its wrap back after the b, so the carriage return and line feed make the
  // line end, scrolling once and not twice.
  for (const Golden& g : std::vector<Golden>{
           {"xterm-256color", "", "b\r\n"},
           {"screen", "", "b\r\n"},
           {"vt100", "", "b\r\n"},
       }) {
    EXPECT_EQ(Bytes(g.type, &shown, wrapped), g.bytes) << g.type;
  }
  // Up a row, blank the cell; the wrap held back on column 80 is left by a column address, or
  // where there is none by a carriage return and a move right.
  EXPECT_EQ(Bytes("xterm-256color", &wrapped, erased), "\x1b[23;80H \x1b[80G");
  // Up a row (2 bytes) and 79 right (5) from column 1 are shorter than the 8 bytes of the address.
  EXPECT_EQ(Bytes("screen", &wrapped, erased), "\x1bM\x1b[79C \x1b[80G");
  EXPECT_EQ(Bytes("vt100", &wrapped, erased), "\x1b[23;80H \r\x1b[79C");
  for (const char* type : {"xterm-256color", "screen", "vt100"}) {
    // Back to column 79, a blank over the last a, which moves the cursor to column 80, and back
    // again.
    EXPECT_EQ(Bytes(type, &erased, twice), "\b \b") << type;
  }
}

TEST_F(RenderBytes, AClearAndTheMenuOnIt) {
  Screen shown = ReviewScreen();
  Screen next = shown;
  next.ClearScreen();
  next.PrintText(" [1] Global defaults");
  next.EndLine();
  next.PrintText(" Select ?");
  EXPECT_EQ(Bytes("xterm-256color", &shown, next),
            "\x1b[H\x1b[2J [1] Global defaults\r\n Select ?");
  EXPECT_EQ(Bytes("vt100", &shown, next), "\x1b[H\x1b[J [1] Global defaults\r\n Select ?");
  // Nothing to clear on a screen that shows nothing yet.
  Screen blank;
  Screen menu = blank;
  menu.ClearScreen();
  menu.PrintText("[4] Quit");
  EXPECT_EQ(Bytes("screen", &blank, menu), "[4] Quit");
}

TEST_F(RenderBytes, NothingChangedWritesNothing) {
  Screen screen = ReviewScreen();
  EXPECT_EQ(Bytes("xterm-256color", &screen, screen), "");
}

TEST_F(RenderBytes, TheNoticeFitsTheWindow) {
  TerminalCapabilities small = Of("screen", 15, 30);
  // 29 of the 30 columns are used: with the last one left empty, no wrap can come up.
  EXPECT_EQ(RenderNotice("Please make this window at least 80 columns by 24 rows.", small),
            "\x1b[H\x1b[JPlease make this window at le");
  // Each line from the start of its own row, as many as the window has rows for.
  const std::string_view twoLines = "Please make this window larger.\nKeys typed until then ...";
  EXPECT_EQ(RenderNotice(twoLines, small),
            "\x1b[H\x1b[JPlease make this window large\x1b[2;1HKeys typed until then ...");
  // With a single row the second line of the notice is dropped.
  EXPECT_EQ(RenderNotice(twoLines, Of("screen", 1, 40)),
            "\x1b[H\x1b[JPlease make this window larger.");
  EXPECT_FALSE(WindowFits(23, 80));
  EXPECT_FALSE(WindowFits(24, 79));
  EXPECT_TRUE(WindowFits(24, 80));
}

// A whole review session of 200 fields: the bytes per character shown stay near a teletype's.
TEST_F(RenderBytes, AReviewSessionCostsLittleMoreThanItsCharacters) {
  for (const char* type : {"xterm-256color", "screen", "vt100"}) {
    TerminalCapabilities capabilities = Of(type);
    Screen shown;
    Screen screen;
    std::size_t bytes = Render(nullptr, screen, capabilities).size();
    std::size_t characters = 0;
    for (int field = 0; field < 200; ++field) {
      std::string label = "Attenuation of entry " + std::to_string(field);
      label.resize(44, ' ');
      screen.PrintText(label);
      screen.PrintText(FixedText(1.25f));
      screen.EndLine();
      screen.Write(prompt);
      // One update for each field, which also carries the two line ends that closed the field
      // before.
      bytes += Render(&shown, screen, capabilities).size();
      shown = screen;
      screen.EndLine();
      screen.EndLine();
      // Only what is not blank counts. Field 123 has 62 such characters, 21 in the label, 4 in the
      // number and 37 in the prompt.
      for (char c : label + " 1.25" + prompt) characters += c != ' ';
    }
    // For field 123 the limit allows about 86 bytes. Sending the padding before the number as
    // blanks, 21 bytes instead of a move of 5, would go over it.
    EXPECT_LT(static_cast<double>(bytes) / static_cast<double>(characters), 1.4) << type;
  }
}

}  // namespace
}  // namespace vantorel
