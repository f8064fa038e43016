#include "console/render.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/code_page.h"

namespace vantorel {

namespace {

constexpr unsigned char blank = ' ';

using Row = Screen::Row;

// Where the terminal's cursor stands as the painter knows it.
struct Cursor {
  int row = 1;
  int column = 1;  // 81 past the last column of a wider window
  bool known = false;
  bool pending = false;  // on column 80 of an 80-column window, the wrap still to come
};

// Writes the bytes of one update, keeping a mirror of what the terminal shows and where its
// cursor is, and choosing every move by its length in bytes.
class Painter {
 public:
  Painter(const TerminalCapabilities& terminal, std::string& out) : terminal_(terminal), out_(out) {
    for (Row& row : shows_) row.fill(blank);
  }

  void Mirror(const Screen& screen) {
    for (int row = 1; row <= screenRows; ++row) {
      for (int column = 1; column <= screenColumns; ++column) {
        shows_[row - 1][column - 1] = screen.Cell(row, column);
      }
    }
    cursor_ = {Shown(screen.CursorRow()), screen.CursorColumn(), true, false};
  }

  void Clear(bool setRegion) {
    if (setRegion) out_ += terminal_.scrollRegion;  // most terminals home the cursor here
    out_ += terminal_.clearScreen;
    for (Row& row : shows_) row.fill(blank);
    cursor_ = {1, 1, true, false};
  }

  // Paints terminal row `row` to show `want`, left to right.
  void PaintRow(int row, const Row& want) {
    if (row > terminal_.rows) return;
    Row& has = shows_[row - 1];
    int last = screenColumns;
    while (last > 0 && has[last - 1] == want[last - 1]) --last;
    for (int column = 1; column <= last; ++column) {
      if (has[column - 1] == want[column - 1]) continue;
      if (Unsafe(row, column)) continue;
      if (ClearsCheaper(column, last, want)) {
        MoveTo(row, column);
        out_ += terminal_.clearLineEnd;
        std::fill(has.begin() + (column - 1), has.end(), blank);
        return;
      }
      MoveTo(row, column);
      Put(want[column - 1]);
    }
  }

  // A line end on row 24: the scroll region moves up one row, the cursor to column 1.
  void ScrollOnce() {
    MoveTo(scrollingRows, 1);
    out_ += terminal_.scrollForward;
    std::move(shows_.begin() + 1, shows_.begin() + scrollingRows, shows_.begin());
    shows_[scrollingRows - 1].fill(blank);
  }

  void MoveTo(int row, int column) {
    row = Shown(row);
    if (cursor_.known && !cursor_.pending && cursor_.row == row && cursor_.column == column) {
      return;
    }
    std::optional<std::string> best;
    auto consider = [&best](std::optional<std::string> way) {
      if (way && (!best || way->size() < best->size())) best = std::move(way);
    };
    const std::string address = terminal_.Address(row, column);
    if (!address.empty()) consider(address);
    if (cursor_.known) {
      if (!cursor_.pending) consider(Vertically(cursor_.row, cursor_.column, row, column));
      if (!terminal_.carriageReturn.empty()) {
        std::optional<std::string> rest = Vertically(cursor_.row, 1, row, column);
        if (rest) consider(terminal_.carriageReturn + *rest);
      }
      if (cursor_.row == row && !terminal_.toColumn.empty()) {
        consider(terminal_.toColumn[column - 1]);
      }
    }
    out_ += best.value_or(address);
    cursor_ = {row, column, true, false};
  }

 private:
  // The terminal row that shows model row `row`: a window of 24 rows has no row 25.
  int Shown(int row) const { return std::min(row, terminal_.rows); }

  // The last cell of a row whose wrap would scroll: left alone on a terminal that wraps at once.
  bool Unsafe(int row, int column) const {
    return column == screenColumns && terminal_.columns == screenColumns && terminal_.autoMargins &&
           !terminal_.lateWrap && (row == scrollingRows || row == terminal_.rows);
  }

  // Whether clearing to the line end from `column` costs less than writing the blanks that
  // differ up to `last`, when `want` holds nothing more from there.
  bool ClearsCheaper(int column, int last, const Row& want) const {
    if (terminal_.clearLineEnd.empty()) return false;
    for (int c = column; c <= screenColumns; ++c) {
      if (want[c - 1] != blank) return false;
    }
    return terminal_.clearLineEnd.size() < static_cast<std::size_t>(last - column + 1);
  }

  // From (fromRow, fromColumn) to (row, column) by relative moves, or nothing when there is none.
  std::optional<std::string> Vertically(int fromRow, int fromColumn, int row, int column) const {
    std::string way;
    if (row > fromRow) {
      // Moving down stops at the foot of the scroll region (or scrolls it): not across it.
      if (row > scrollingRows && fromRow <= scrollingRows) return std::nullopt;
      std::optional<std::string> down =
          Repeated(terminal_.cursorDown, terminal_.down, row - fromRow);
      if (!down) return std::nullopt;
      way = *down;
    } else if (row < fromRow) {
      std::optional<std::string> up = Repeated(terminal_.cursorUp, terminal_.up, fromRow - row);
      if (!up) return std::nullopt;
      way = *up;
    }
    std::optional<std::string> across = Across(row, fromColumn, column);
    if (!across) return std::nullopt;
    return way + *across;
  }

  // Along one row, from `fromColumn` to `column`: by the moves, or rightwards by writing again
  // what the row shows.
  std::optional<std::string> Across(int row, int fromColumn, int column) const {
    if (column == fromColumn) return std::string();
    std::optional<std::string> best;
    auto consider = [&best](std::optional<std::string> way) {
      if (way && (!best || way->size() < best->size())) best = std::move(way);
    };
    if (column > fromColumn) {
      consider(Repeated(terminal_.cursorRight, terminal_.right, column - fromColumn));
      std::string again;
      for (int c = fromColumn; c < column && again.size() < 16; ++c) {
        again += VisibleText(shows_[row - 1][c - 1], terminal_.utf8);
      }
      if (again.size() < 16) consider(again);
    } else {
      consider(Repeated(terminal_.cursorLeft, terminal_.left, fromColumn - column));
    }
    return best;
  }

  // `count` steps by the single move repeated or by the counted one, whichever is shorter.
  static std::optional<std::string> Repeated(const std::string& single,
                                             const std::vector<std::string>& counted, int count) {
    std::optional<std::string> best;
    if (!single.empty() && single.size() * count <= 32) {
      std::string way;
      for (int i = 0; i < count; ++i) way += single;
      best = std::move(way);
    }
    if (static_cast<std::size_t>(count) < counted.size() &&
        (!best || counted[count].size() < best->size())) {
      best = counted[count];
    }
    return best;
  }

  // Writes `cell` where the cursor stands and moves the cursor as this terminal does.
  void Put(unsigned char cell) {
    out_ += VisibleText(cell, terminal_.utf8);
    shows_[cursor_.row - 1][cursor_.column - 1] = cell;
    if (cursor_.column < screenColumns) {
      ++cursor_.column;
    } else if (terminal_.columns > screenColumns) {
      cursor_.column = screenColumns + 1;
    } else if (!terminal_.autoMargins) {
      // the cursor stays on the last column
    } else if (terminal_.lateWrap) {
      cursor_.pending = true;
    } else {
      cursor_ = {cursor_.row + 1, 1, true, false};
    }
  }

  const TerminalCapabilities& terminal_;
  std::string& out_;
  std::array<Row, screenRows> shows_;
  Cursor cursor_;
};

bool Blank(const Screen& screen) {
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      if (screen.Cell(row, column) != blank) return false;
    }
  }
  return true;
}

Row RowOf(const Screen& screen, int row) {
  Row cells;
  for (int column = 1; column <= screenColumns; ++column) {
    cells[column - 1] = screen.Cell(row, column);
  }
  return cells;
}

}  // namespace

std::string CursorAddresses::At(int row, int column) const {
  if (!cells.empty()) return cells[(row - 1) * screenColumns + (column - 1)];
  if (rowParts.empty()) return {};
  const std::string& rowPart = rowParts[row - 1];
  const std::string& columnPart = columnParts[column - 1];
  return columnFirst ? columnPart + rowPart : rowPart + columnPart;
}

bool WindowFits(int rows, int columns) {
  return rows >= scrollingRows && columns >= screenColumns;
}

std::string Render(const Screen* shown, const Screen& next, const TerminalCapabilities& terminal) {
  std::string out;
  Painter painter(terminal, out);
  if (shown == nullptr) {
    painter.Clear(true);
  } else if (shown->ClearCount() != next.ClearCount()) {
    painter.Mirror(*shown);
    if (!Blank(*shown)) painter.Clear(false);
  } else {
    painter.Mirror(*shown);
    std::uint64_t scrolled = next.ScrollCount() - shown->ScrollCount();
    if (scrolled > 0 && terminal.CanScroll()) {
      // The rows as they passed row 24: virtual row r is next's row r - lines, rows 1 to 24 being
      // the terminal's now. Those that went beyond row 1 are not painted at all.
      const int lines = static_cast<int>(std::min<std::uint64_t>(scrolled, scrollingRows));
      for (int row = lines + 1; row < scrollingRows; ++row) {
        painter.PaintRow(row, RowOf(next, row - lines));
      }
      for (int step = 0; step < lines; ++step) {
        const int virtualRow = scrollingRows + step;
        if (virtualRow > lines) painter.PaintRow(scrollingRows, RowOf(next, virtualRow - lines));
        painter.ScrollOnce();
      }
    }
  }
  for (int row = 1; row <= screenRows; ++row) painter.PaintRow(row, RowOf(next, row));
  painter.MoveTo(next.CursorRow(), next.CursorColumn());
  return out;
}

std::string RenderNotice(std::string_view notice, const TerminalCapabilities& terminal) {
  std::string out = terminal.clearScreen;
  const auto width = static_cast<std::size_t>(std::max(terminal.columns - 1, 0));
  for (int row = 1; row <= std::min(terminal.rows, screenRows); ++row) {
    const std::size_t end = notice.find('\n');
    if (row > 1) out += terminal.Address(row, 1);
    out += notice.substr(0, std::min(end, width));
    if (end == std::string_view::npos) break;
    notice.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace vantorel
