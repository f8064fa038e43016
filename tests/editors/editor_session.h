#pragma once
// The transcript of everything a run wrote, lines that scrolled away included, and a session for
// driving the editors directly.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "control/startup.h"
#include "editors/save_config.h"
#include "tests/support/dialogue_session.h"

namespace vantorel::testing {

// The lines written while the screen had been cleared `clears` times, in order, up to the last
// line written (the empty row the cursor rests on at column 1 is not part of it). Rows lose
// their trailing blanks, as in Screen::Rows().
inline std::vector<std::string> Transcript(const std::vector<Screen>& screens, const Screen& last,
                                           std::uint64_t clears = 0) {
  std::map<std::uint64_t, std::string> lines;
  const Screen* latest = nullptr;
  auto take = [&](const Screen& screen) {
    if (screen.ClearCount() != clears) return;
    const std::vector<std::string> rows = screen.Rows();
    for (int row = 1; row <= scrollingRows; ++row)
      lines[screen.ScrollCount() + row] = rows[row - 1];
    latest = &screen;
  };
  for (const Screen& screen : screens) take(screen);
  take(last);
  std::vector<std::string> transcript;
  if (latest == nullptr) return transcript;
  const std::uint64_t end =
      latest->ScrollCount() + latest->CursorRow() - (latest->CursorColumn() == 1 ? 1 : 0);
  for (const auto& [number, text] : lines) {
    if (number <= end) transcript.push_back(text);
  }
  return transcript;
}

inline std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

// A label filled with blanks to its width.
inline std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// The prompt row with what was typed at it, as Screen::Rows() shows it.
inline std::string PromptRow(std::string_view typed = "") {
  std::string row = "Input change or <enter> to leave unchanged ? " + std::string(typed);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A dialogue over a watching terminal with the keys `typed`, on the files of a fresh temporary
// directory, saving with the date 03-07-1991.
struct EditorSession : DialogueSession {
  using DialogueSession::DialogueSession;

  // Everything written since the start, up to the first clearing of the screen.
  std::vector<std::string> Lines() const {
    return Transcript(terminal.beforeOutput, console.screen());
  }

  std::filesystem::path File(const std::string& name) const { return directory.PathOf(name); }
};

// Review-all mode below the mode menu's answer, as the run takes it: categories 1, 2 and 3 on one
// screen, then the save.
inline void ReviewAll(Dialogue& dialogue) {
  for (int category : {1, 2, 3}) RunCategory(dialogue, category);
  SaveConfig(dialogue);
}

}  // namespace vantorel::testing
