#include "config/config_layout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

constexpr FieldKind KindOf(const Real&) {
  return FieldKind::number;
}
constexpr FieldKind KindOf(const std::string&) {
  return FieldKind::text;
}

// Lists every line once, each list's entry lines as those of its first entry.
class Describer {
 public:
  template <typename... Fields>
  void Line(const LineLayout& line, const Fields&... fields) {
    static_assert(sizeof...(Fields) >= 1 && sizeof...(Fields) <= maxLineFields);
    LayoutLine described{.line = line, .eachEntry = inList_};
    ((described.kinds[described.fieldCount++] = KindOf(fields)), ...);
    lines.push_back(described);
  }

  template <typename Entries, typename EntryWalk>
  void List(const LineLayout& countLine, const Real&, const Entries& list, EntryWalk entry) {
    lines.push_back({.line = countLine,
                     .fieldCount = 1,
                     .kinds = {FieldKind::count},
                     .capacity = Entries::capacity});
    inList_ = true;
    entry(*this, list[1]);
    inList_ = false;
  }

  void Stamp(const LineLayout& line, const std::string& text) { Line(line, text); }

  std::vector<LayoutLine> lines;

 private:
  bool inList_ = false;
};

}  // namespace

std::span<const LayoutLine> LayoutLines() {
  static const std::vector<LayoutLine> lines = [] {
    const SystemConfig config;
    Describer describer;
    WalkLayout(config, describer);
    return std::move(describer.lines);
  }();
  return lines;
}

const LayoutLine* LayoutLineAt(int readLocation) {
  const auto lines = LayoutLines();
  const auto found = std::find_if(lines.begin(), lines.end(), [readLocation](const auto& line) {
    return line.line.readLocation == readLocation;
  });
  return found == lines.end() ? nullptr : &*found;
}

}  // namespace vantorel
