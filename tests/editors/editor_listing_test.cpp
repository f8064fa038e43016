// The listing of the settings (--print) against the screens: every line the editors show, in
// the same order, with the same label and, apart from the "##.##" values, the same contents.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_keys.h"
#include "editors/editors.h"
#include "tests/editors/editor_session.h"
#include "tests/editors/small_config.h"

namespace vantorel::testing {
namespace {

// Every list at its capacity, each entry with values of its own that "##.##" can show.
SystemConfig FullConfig() {
  SystemConfig config = SmallConfig();
  const auto set = [&](const std::string& key, const std::string& value) {
    SetKeyLine(config, key + "=" + value);
  };
  const auto number = [](Real value) { return ShortestNumberText(value); };
  set("dcCount", number(listCapacity));
  set("tapCount", number(tapCapacity + 0.5f));
  for (const char* count : {"ampModuleCount", "stationCount", "fwdEqCount", "bridgerCount"}) {
    set(count, number(listCapacity));
  }
  for (std::size_t i = 1; i <= listCapacity; ++i) {
    const auto n = static_cast<Real>(i);
    const std::string at = "." + std::to_string(i) + ".";
    set("dcs" + at + "value", number(n));
    set("dcs" + at + "hiLoss", number(n / 2));
    set("dcs" + at + "loLoss", number(n / 4));
    set("ampModules" + at + "name", "AMP" + std::to_string(i));
    set("ampModules" + at + "number", number(n));
    set("stations" + at + "name", "ST" + std::to_string(i));
    set("fwdEqs" + at + "name", "EQ" + std::to_string(i));
    set("fwdEqs" + at + "hiAtten", number(n));
    set("fwdEqs" + at + "loAtten", number(n + 0.5f));
    set("bridgers" + at + "id", "BS" + std::to_string(i));
    set("bridgers" + at + "hiAtten", number(n + 1));
    set("bridgers" + at + "loAtten", number(n + 2));
  }
  for (std::size_t i = 1; i <= tapCapacity; ++i) {
    const auto n = static_cast<Real>(i);
    const std::string at = "taps." + std::to_string(i) + ".";
    set(at + "value", number(n));
    set(at + "hiLoss4Port", number(n + 1));
    set(at + "loLoss4Port", number(n + 2));
    set(at + "hiLoss2Port", number(n + 3));
    set(at + "loLoss2Port", number(n + 4));
  }
  return config;
}

std::string TrimmedEnd(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The lines showing a setting, in the order a review of every category shows them.
Lines ShownSettingLines(const SystemConfig& config) {
  EditorSession session(std::string(400, '\r'));
  session.dialogue.config = config;
  ReviewAll(session.dialogue);
  Lines shown;
  for (const std::string& line : session.Lines()) {
    if (line.empty() || line.starts_with("Input change or ") ||
        line.starts_with("  Configuration file saved")) {
      continue;
    }
    shown.push_back(line);
  }
  return shown;
}

// The listed lines as the screens would show them: without the entry's name and number that
// the listing puts before a line that does not number its entry, and without the number kept
// with each amplifier module, which no screen shows.
std::string WithoutEntryName(const std::string& line) {
  for (std::string_view name :
       {"DC", "Tap", "Bridger splitter", "Forward Equalizer", "Amplifier module", "Station"}) {
    const std::string start = std::string(name) + " #";
    if (!line.starts_with(start)) continue;
    std::size_t end = start.size();
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end > start.size() && line.compare(end, 2, "  ") == 0) return line.substr(end + 2);
  }
  return line;
}

// A value line of a screen: its label runs to column 43 or 44, then a "##.##" value.
bool IsValueLine(const std::string& line) {
  const auto digit = [&](std::size_t i) {
    return std::isdigit(static_cast<unsigned char>(line[i])) != 0;
  };
  for (std::size_t label : {43u, 44u}) {
    if (line.size() != label + 5) continue;
    const char sign = line[label];
    if ((sign == '-' || sign == ' ' || digit(label)) && digit(label + 1) &&
        line[label + 2] == '.' && digit(label + 3) && digit(label + 4)) {
      return true;
    }
  }
  return false;
}

Lines ListedSettingLines(const SystemConfig& config) {
  Lines listed;
  for (const std::string& line :
       SettingLines(config, [](std::string_view t) { return std::string(t); })) {
    std::string shown = WithoutEntryName(line);
    if (shown.starts_with("Number kept with the module")) continue;
    listed.push_back(TrimmedEnd(shown));
  }
  return listed;
}

TEST(ListingAndScreens, ShowTheSameRowsInTheSameOrder) {
  for (const SystemConfig& config : {SmallConfig(), FullConfig()}) {
    const Lines shown = ShownSettingLines(config);
    const Lines listed = ListedSettingLines(config);
    ASSERT_EQ(shown.size(), listed.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(shown[i]);
      // A value line's "##.##" value is the one difference.
      if (IsValueLine(shown[i])) {
        EXPECT_EQ(listed[i].substr(0, 43), shown[i].substr(0, 43));
      } else {
        EXPECT_EQ(listed[i], shown[i]);
      }
    }
  }
}

// Each module's kept number, which no screen shows, is listed right after the module's line.
TEST(ListingAndScreens, ListsTheNumberKeptWithEachModuleAfterIt) {
  const Lines lines = SettingLines(FullConfig(), [](std::string_view t) { return std::string(t); });
  std::size_t modules = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].starts_with("Amplifier module # ")) continue;
    const std::string number = std::to_string(++modules);
    EXPECT_EQ(lines[i + 1], "Amplifier module #" + number + "  " +
                                Padded("Number kept with the module", 43) + " " + number + " ");
  }
  EXPECT_EQ(modules, listCapacity);
}

}  // namespace
}  // namespace vantorel::testing
