// --print: every setting on a line of its own, in the editors' order, with the screens' labels
// and the file's number texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "script/print_config.h"
#include "tests/config/config_test_support.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Lines = std::vector<std::string>;

// Runs PrintConfig in process on a fresh directory that holds `bytes` as its configuration file.
// Both the directory and the file system object are local, so the report that comes back has to
// own its lines and its error text.
PrintReport PrintBytes(std::string_view bytes) {
  TempDirectory directory;
  directory.Write(configFileName, bytes);
  PosixFileSystem files(directory.path());
  return PrintConfig(files);
}

// One entry in every list, a second coupler, fractions that "##.##" would round, and texts
// that must not reach the terminal as they are.
SystemConfig EveryList() {
  // The lists count from 1 here and in the record, so "taps.1" is the entry taps[1] that a later
  // test changes. The count 2.5 is a fraction on purpose: its own line shows 2.5, while the
  // couplers listed stop at the second, since 3 is above 2.5.
  return testing::RecordOf({
      "systemFile=C:\\NET\\MAIN \"A\"",
      "topEndFrequency=450",
      "atten500FusedCh2=1.5",
      "atten500P3Ch2=0.1",
      "atten750FusedCh2=-2",
      "atten750P3Ch2=1E20",
      "inlineEqHiAtten=.5",
      "inlineEqLoAtten=.25",
      "twoPortSplitterLoss=3.5",
      "dcCount=2.5",
      "dcs.1.value=8",
      "dcs.1.hiLoss=1.5",
      "dcs.1.loLoss=.5",
      "dcs.2.value=12",
      "dcs.2.hiLoss=1.25",
      "dcs.2.loLoss=.75",
      // above the count: neither saved nor printed
      "dcs.3.value=99",
      "dcs.3.hiLoss=99",
      "dcs.3.loLoss=99",
      "tapCount=1",
      "taps.1.value=4",
      "taps.1.hiLoss4Port=1",
      "taps.1.loLoss4Port=2",
      "taps.1.hiLoss2Port=3",
      "taps.1.loLoss2Port=.0625",
      "ampModuleCount=1",
      "ampModules.1.name=AMP\x1b[2J",
      "ampModules.1.number=7",
      "stationCount=1",
      "stations.1.name=ST\xe9 ",
      "feederLevelHi=48",
      "feederLevelLo=40",
      "trunkLevelHi=46",
      "trunkLevelLo=38",
      "tapPortMinHi=12",
      "tapPortMinLo=10",
      "fwdEqCount=1",
      "fwdEqs.1.name=EQ1",
      "fwdEqs.1.hiAtten=2",
      "fwdEqs.1.loAtten=3",
      "bridgerCount=1",
      "bridgers.1.id=B1",
      "bridgers.1.hiAtten=4",
      "bridgers.1.loAtten=5",
      "stampLine=Conf. on 03-07-1991 for MAIN",
  });
}

TEST(PrintTest, EverySettingInTheEditorsOrderWithTheFilesNumberTexts) {
  // The record is turned into file text and loaded again, so the values printed have passed
  // through the file and are not those of the record in memory.
  const PrintReport report = PrintBytes(ConfigFileText(EveryList()));
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.error, "");
  // The numbers are single precision values written out in full: 0.1 comes back as
  // .1000000014901161 and 1E20 as 1.000000020040877E+020. A fraction has no zero before its point,
  // .0625 goes to the exponent form 6.25E-002, and a minus sign takes the last blank before the
  // number, so the digits stay in their column. In texts a backslash is doubled, a double quote
  // becomes a single one, and the bytes 1B and E9 appear as \x1B and \xE9. The order is not that
  // of the keys above: bridger splitters come before amplifier modules.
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
  // Comparing the whole list makes a missing, extra or moved line fail too, such as one for the
  // third coupler.
  EXPECT_EQ(report.lines, expected);
}

TEST(PrintTest, TwoConfigurationsDifferOnlyInTheLinesOfWhatDiffers) {
  SystemConfig changed = EveryList();
  // This entry was .0625. As the nearest single precision value, 0.07 prints as
  // 7.000000029802322E-002.
  changed.taps[1].loLoss2Port = 0.07f;
  const Lines before = PrintBytes(ConfigFileText(EveryList())).lines;
  const Lines after = PrintBytes(ConfigFileText(changed)).lines;
  // This must be an ASSERT: the loop below indexes both lists by the size of `after`, and would
  // read past the end of a shorter `before`.
  ASSERT_EQ(before.size(), after.size());
  Lines differing;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] != after[i]) differing.push_back(after[i]);
  }
  // The two literals join into one string, so exactly one line may differ, and it is the new text
  // that is kept.
  EXPECT_EQ(differing, Lines{"Tap #1  Lo-end insertion loss of the 2 port version "
                             "7.000000029802322E-002"});
}

TEST(PrintTest, AFileThatDoesNotLoadPrintsNothingAndTellsTheFailure) {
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
    // With nullopt no file is written at all, which is not the same as an empty file.
    std::optional<std::string> bytes;
    int status;
    // DIR stands for the directory's path, which is known only once the directory has been made.
    std::string err;
  };
  const std::string example = testing::ExampleConfig();
  // Each element names its type because a range-for over a braced list has to deduce it from the
  // elements.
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
    // Taken after the file is written, so a difference later can only come from the program's run.
    // In the missing case it also shows that no file was created.
    const auto before = testing::Snapshot(directory.path());
    // The program starts in the root directory, so it can find the file only through the option.
    const testing::Outcome outcome =
        testing::RunConfigProgram("/", {"--directory=" + directory.path(), "--print"});
    EXPECT_EQ(outcome.status, c.status);
    std::string err = c.err;
    if (const std::size_t at = err.find("DIR/"); at != std::string::npos) {
      // Replaces the three letters and keeps the slash. An empty expected text has no match and
      // stays empty.
      err.replace(at, 3, directory.path());
    }
    EXPECT_EQ(outcome.err, err);
    if (c.status == 0) {
      // rfind from position 0 can match only at the start, so this checks the first line; the
      // tests above compare whole lists.
      EXPECT_EQ(outcome.out.rfind("Current System File =                        \"MAINLINE\"\n", 0),
                0u)
          << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(testing::Snapshot(directory.path()), before);
  }
}

}  // namespace
}  // namespace vantorel
