// --print: every setting on a line of its own, in the editors' order, with the screens' labels
// and the file's number texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "script/print_config.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Lines = std::vector<std::string>;

// Writes the bytes unchecked as the configuration file of a fresh temporary directory, so a test
// can pass either ConfigFileText output or a deliberately malformed file. PrintConfig is called
// in-process here; the last test covers the program around it. The directory is declared before
// the file system that uses its path, so it outlives it.
PrintReport PrintBytes(std::string_view bytes) {
  TempDirectory directory;
  directory.Write(configFileName, bytes);
  PosixFileSystem files(directory.path());
  return PrintConfig(files);
}

// One entry in every list, a second coupler, fractions that "##.##" would round, and texts
// that must not reach the terminal as they are.
SystemConfig EveryList() {
  SystemConfig c;
  // Holds both characters that print differently: the backslash comes out doubled and the inner
  // double quotes come out as apostrophes.
  c.systemFile = "C:\\NET\\MAIN \"A\"";
  c.topEndFrequency = 450;
  c.atten500FusedCh2 = 1.5f;
  // 0.1 has no exact Real value, so the line shows what is really held, .1000000014901161. 1.5 and
  // .25 are exact and print short.
  c.atten500P3Ch2 = 0.1f;
  c.atten750FusedCh2 = -2;
  c.atten750P3Ch2 = 1e20f;
  c.inlineEqHiAtten = 0.5f;
  c.inlineEqLoAtten = 0.25f;
  c.twoPortSplitterLoss = 3.5f;
  // A count need not be whole: 2.5 prints as it stands, while entries 1 and 2 are listed and entry
  // 3 is not. Entries are numbered from 1.
  c.dcCount = 2.5f;
  c.dcs[1] = {8, 1.5f, 0.5f};
  c.dcs[2] = {12, 1.25f, 0.75f};
  c.dcs[3] = {99, 99, 99};  // above the count: neither saved nor printed
  c.tapCount = 1;
  // The five values differ, so two swapped columns would show. 0.0625 also brings out the exponent
  // form, 6.25E-002, where .25 prints plainly.
  c.taps[1] = {4, 1, 2, 3, 0.0625f};
  c.ampModuleCount = 1;
  // ESC [2J would clear a terminal, so the expected line spells the ESC byte as \x1B.
  c.ampModules[1] = {"AMP\x1b[2J", 7};
  c.stationCount = 1;
  // The byte above ASCII is printed as \xE9, and the trailing blank must survive inside the
  // quotes.
  c.stations[1].name = "ST\xe9 ";
  c.feederLevelHi = 48;
  c.feederLevelLo = 40;
  c.trunkLevelHi = 46;
  c.trunkLevelLo = 38;
  c.tapPortMinHi = 12;
  c.tapPortMinLo = 10;
  c.fwdEqCount = 1;
  c.fwdEqs[1] = {"EQ1", 2, 3};
  c.bridgerCount = 1;
  c.bridgers[1] = {"B1", 4, 5};
  c.stampLine = "Conf. on 03-07-1991 for MAIN";
  return c;
}

TEST(PrintTest, EverySettingInTheEditorsOrderWithTheFilesNumberTexts) {
  // The settings pass through ConfigFileText and back through the loader before printing, so a
  // fault in writing, reading or printing can fail this test.
  const PrintReport report = PrintBytes(ConfigFileText(EveryList()));
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.error, "");
  // A number keeps a column for its sign: -2 begins one column left of 1.5. The literals are
  // escaped for C++ too, so four backslashes here are two in the printed line.
  const Lines expected = {
      "Current System File =                        \"C:\\\\NET\\\\MAIN 'A'\"",
      "Top end frequency is currently               450",
      "500 fused disc ch.2 attenuation              1.5",
      "500 P III      ch.2 attenuation              .1000000014901161",
      "750 fused disc ch.2 attenuation             -2",
      "750 P III      ch.2 attenuation              1.000000020040877E+020",
      "In-line Equalizer Hi-end attenuation         .5",
      "In-line Equalizer Lo-end attenuation         .25",
      "Two port splitter loss                       3.5",
      "There are currently 2.5  Directional couplers",
      "DC #1  DC value                                     8",
      "DC #1  Hi-end insertion loss of this DC             1.5",
      "DC #1  Lo-end insertion loss of this DC             .5",
      "DC #2  DC value                                     12",
      "DC #2  Hi-end insertion loss of this DC             1.25",
      "DC #2  Lo-end insertion loss of this DC             .75",
      "There are currently 1  Taps available",
      "Tap #1  Tap value                                   4",
      "Tap #1  Hi-end insertion loss of the 4 port version 1",
      "Tap #1  Lo-end insertion loss of the 4 port version 2",
      "Tap #1  Hi-end insertion loss of the 2 port version 3",
      "Tap #1  Lo-end insertion loss of the 2 port version 6.25E-002",
      "Default Hi-end Tap port minimum is          12",
      "Default Lo-end Tap port minimum is          10",
      "Total Bridger Splitters                     1",
      "Bridger splitter #1  Bridger splitter ID.                       \"B1\"",
      "Bridger splitter #1  Hi-end attenuation                          4",
      "Bridger splitter #1  Lo-end attenuation                          5",
      "Total amplifier modules                     1",
      "Amplifier module # 1  IS CURRENTLY     \"AMP\\x1B[2J\"",
      "Amplifier module #1  Number kept with the module                 7",
      "Total Stations available                    1",
      "Station # 1  was                      \"ST\\xE9 \"",
      "Default hi-end Feeder levels are            48",
      "Default lo-end Feeder levels are            40",
      "Default Hi-end Trunk levels are             46",
      "Default Lo-end Trunk levels are             38",
      "There are 1  Forward EQs for amps.",
      "Forward Equalizer # 1      is         \"EQ1\"",
      "Forward Equalizer #1  Hi-end attenuation is                       2",
      "Forward Equalizer #1  Lo-end attenuation is                       3",
      "Stamp of the last save                     \"Conf. on 03-07-1991 for MAIN\"",
  };
  // Comparing the whole list also fixes the order, the padding and the absence of a DC #3.
  EXPECT_EQ(report.lines, expected);
}

TEST(PrintTest, TwoConfigurationsDifferOnlyInTheLinesOfWhatDiffers) {
  SystemConfig changed = EveryList();
  // 0.0625 becomes 0.07, which is inexact as a Real and so prints as 7.000000029802322E-002.
  changed.taps[1].loLoss2Port = 0.07f;
  const Lines before = PrintBytes(ConfigFileText(EveryList())).lines;
  const Lines after = PrintBytes(ConfigFileText(changed)).lines;
  // Must stop the test on a mismatch, since the loop indexes both lists by the size of the second.
  ASSERT_EQ(before.size(), after.size());
  Lines differing;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] != after[i]) differing.push_back(after[i]);
  }
  EXPECT_EQ(differing, Lines{"Tap #1  Lo-end insertion loss of the 2 port version "
                             "7.000000029802322E-002"});
}

TEST(PrintTest, AFileThatDoesNotLoadPrintsNothingAndTellsTheFailure) {
  // The first line is a valid text; the second exceeds the largest Real, about 3.4E38. The failure
  // is therefore placed at 2:1, and the name already read must not be printed.
  const PrintReport report = PrintBytes("\"A\"\r\n1E39\r\n");
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.lines, Lines{});
  EXPECT_EQ(report.error,
            "QKT.CNF:2:1: failure 6 in line# 330: the number \"1E39\" of the top end frequency is "
            "too large for a Real");
}

// The program: the lines on standard output, a failure on standard error, nothing written.
TEST(PrintTest, TheProgramsOutputExitStatusAndNothingWritten) {
  struct Case {
    const char* what;
    // No value means that no file is written at all, which is different from an empty file.
    std::optional<std::string> bytes;
    int status;
    // DIR stands for the temporary directory, whose path is known only at run time.
    std::string err;
  };
  const std::string example = testing::ExampleConfig();
  for (const Case& c : {
           Case{"loads", example, 0, ""},
           Case{"with warnings", example + "tail", 0, ""},
           // Run with -C, a message names the file by the path that it took.
           Case{"missing", std::nullopt, 1,
                "vantorel-config: DIR/QKT.CNF: failure 53 in line# 310: there is no QKT.CNF in "
                "this directory (a run offers to create it)\n"},
           Case{"cut", example.substr(0, 4), 1,
                "vantorel-config: DIR/QKT.CNF:1:5: failure 62 in line# 320: the file ends inside "
                "the "
                "text of the system file name that begins at line 1, column 1: its closing double "
                "quote is missing\n"},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.bytes) directory.Write(configFileName, *c.bytes);
    // Taken after the case's file is written, so that only changes made by the program can show.
    const auto before = testing::Snapshot(directory.path());
    const testing::Outcome outcome =
        testing::RunConfigProgram("/", {"--directory=" + directory.path(), "--print"});
    EXPECT_EQ(outcome.status, c.status);
    std::string err = c.err;
    // Replaces the three letters and keeps the slash. Cases that expect no error text have nothing
    // to replace.
    if (const std::size_t at = err.find("DIR/"); at != std::string::npos) {
      err.replace(at, 3, directory.path());
    }
    EXPECT_EQ(outcome.err, err);
    if (c.status == 0) {
      // rfind from position 0 can match only at the start, so this checks just the first line; the
      // full listing is compared in the first test.
      EXPECT_EQ(outcome.out.rfind("Current System File =                        \"MAINLINE\"\n", 0),
                0u)
          << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, "");
    }
    // Checked for failures too: with the file missing, --print must not create one.
    EXPECT_EQ(testing::Snapshot(directory.path()), before);
  }
}

}  // namespace
}  // namespace vantorel
