#pragma once
// The layout of "QKT.CNF", in one place: every line in file order, the fields on it, the
// location a failure carries while the line is read and while it is written, and each list with
// its count, its capacity and its entry's lines. The loader, the writer and the report on a file
// all walk it.

#include <cstddef>
#include <string_view>

#include "config/system_config.h"

namespace vantorel {

// The locations of the steps around the lines.
inline constexpr int fileOpenLocation = 310;     // opening "QKT.CNF" for reading
inline constexpr int stampReadLocation = 690;    // reading the stamp, and closing the file after it
inline constexpr int stampWriteLocation = 2590;  // writing the stamp's line, the last one

// One line of the file, or one line of each entry of a list.
struct LineLayout {
  int readLocation = 0;    // of every field on the line, while it is read
  int writeLocation = 0;   // of the line, while it is written
  std::string_view words;  // what its fields hold, for reports on the file
};

// Walks the layout of `config` (a SystemConfig, const or not) in file order:
//
//   walker.Line(line, field, ...)  one line and its fields in order, each a Real or a
//                                  std::string (const for a const record)
//   walker.List(countLine, count, list, entry)
//                                  a list's count on a line of its own, then the list
//                                  (an EntryList); entry(walker, list[i]) walks entry i's lines
//   walker.Stamp(line, text)       the last line, the stamp: a text that is written exactly as
//                                  it stands, for nothing after it is ever read
//
// The walker decides which entries it visits.
template <typename Config, typename Walker>
void WalkLayout(Config& config, Walker& walker) {
  walker.Line({320, 2130, "the system file name"}, config.systemFile);
  walker.Line({330, 2140, "the top end frequency"}, config.topEndFrequency);
  walker.Line({340, 2150, "the cable and in-line equalizer attenuations"}, config.atten500FusedCh2,
              config.atten500P3Ch2, config.atten750FusedCh2, config.atten750P3Ch2,
              config.inlineEqHiAtten, config.inlineEqLoAtten);
  walker.Line({350, 2160, "the two-port splitter loss"}, config.twoPortSplitterLoss);
  walker.List({360, 2170, "the directional coupler count"}, config.dcCount, config.dcs,
              [](auto& w, auto& dc) {
                w.Line({380, 2190, "a directional coupler"}, dc.value, dc.hiLoss, dc.loLoss);
              });
  walker.List({410, 2220, "the tap count"}, config.tapCount, config.taps, [](auto& w, auto& tap) {
    w.Line({430, 2240, "a tap"}, tap.value, tap.hiLoss4Port, tap.loLoss4Port, tap.hiLoss2Port,
           tap.loLoss2Port);
  });
  walker.List({460, 2270, "the amplifier module count"}, config.ampModuleCount, config.ampModules,
              [](auto& w, auto& module) {
                w.Line({480, 2290, "an amplifier module's name"}, module.name);
                w.Line({490, 2300, "an amplifier module's number"}, module.number);
              });
  walker.List({520, 2330, "the station count"}, config.stationCount, config.stations,
              [](auto& w, auto& station) {
                w.Line({540, 2350, "a station's name"}, station.name);
              });
  walker.Line({570, 2380, "the default feeder and trunk levels"}, config.feederLevelHi,
              config.feederLevelLo, config.trunkLevelHi, config.trunkLevelLo);
  walker.Line({580, 2390, "the default tap port minimums"}, config.tapPortMinHi,
              config.tapPortMinLo);
  walker.List({590, 2400, "the forward equalizer count"}, config.fwdEqCount, config.fwdEqs,
              [](auto& w, auto& eq) {
                w.Line({610, 2420, "a forward equalizer"}, eq.name, eq.hiAtten, eq.loAtten);
              });
  walker.List(
      {640, 2450, "the bridger splitter count"}, config.bridgerCount, config.bridgers,
      [](auto& w, auto& bridger) {
        w.Line({660, 2470, "a bridger splitter"}, bridger.id, bridger.hiAtten, bridger.loAtten);
      });
  walker.Stamp({stampReadLocation, stampWriteLocation, "the stamp"}, config.stampLine);
}

// ---- The lines, for reports on a file ----

// One line of the layout as a report names it.
struct LayoutLine {
  LineLayout line;
  std::size_t capacity = 0;  // a count's line: the entries its list holds
};

// The line whose fields are read at `readLocation`, or nullptr.
const LayoutLine* LayoutLineAt(int readLocation);

}  // namespace vantorel
