/*
 * Walks the layout once over a default record to table its lines, then finds lines there by read
 * location.
 */
#include "config/config_layout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

// Lists every line once, each list's entry lines as those of its first entry.
class Describer {
 public:
  template <typename... Fields>
  void Line(const LineLayout& line, const Fields&...) {
    lines.push_back({.line = line});
  }

  template <typename Entries, typename EntryWalk>
  void List(const LineLayout& countLine, const Real&, const Entries& list, EntryWalk entry) {
    lines.push_back({.line = countLine, .capacity = Entries::capacity});
    // The count's value is ignored, so a list with no entries in use still yields its entry's
    // lines.
    entry(*this, list[1]);
  }

  void Stamp(const LineLayout& line, const std::string&) { Line(line); }

  std::vector<LayoutLine> lines;
};

const std::vector<LayoutLine>& LayoutLines() {
  // Built on the first call and not changed after, so pointers into it stay valid between calls.
  static const std::vector<LayoutLine> lines = [] {
    const SystemConfig config;
    Describer describer;
    WalkLayout(config, describer);
    return std::move(describer.lines);
  }();
  return lines;
}

}  // namespace

// 360 gives a count's line with its list's capacity, 430 a tap's line with capacity 0, and 310,
// the file's opening, nullptr.
const LayoutLine* LayoutLineAt(int readLocation) {
  const auto& lines = LayoutLines();
  const auto found = std::find_if(lines.begin(), lines.end(), [readLocation](const auto& line) {
    return line.line.readLocation == readLocation;
  });
  return found == lines.end() ? nullptr : &*found;
}

}  // namespace vantorel
