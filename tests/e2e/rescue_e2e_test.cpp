// A changed run in a real terminal that a hang-up or a termination ends: the terminal is given
// back, the changes are in the rescue copy, and the line that tells of it stands on the normal
// screen. Ctrl+C, the operator's own end, and an unchanged run leave none.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/program_pane.h"

namespace vantorel::testing {
namespace {

class RescueTerminalTest : public ::testing::Test, public ProgramPane {
 protected:
  // The pane's rows run together without their blanks, so that a line wrapped anywhere reads
  // as one.
  std::string ShownWithoutBlanks() {
    std::string text;
    for (const std::string& row : Pane().Rows()) text += row;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
  }
};

TEST_F(RescueTerminalTest, ASignalAfterAChangeLeavesTheRescueCopy) {
  struct Case {
    const char* typed;
    int signal;  // 0: Ctrl+C typed at the terminal
    bool rescued;
  };
  for (const Case& c : std::vector<Case>{
           {"2\r1\rNEWNAME\r", SIGHUP, true},
           {"2\r1\rNEWNAME\r", SIGTERM, true},
           {"2\r1\r\r", SIGTERM, false},
           {"2\r1\rNEWNAME\r", 0, false},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.typed) + " then signal " + std::to_string(c.signal));
    const std::string config = ExampleConfig();
    std::filesystem::remove(directory.PathOf("QKTCNF.SAV"));
    Start(config);
    ASSERT_TRUE(Pane().WaitForText("Please select either 1 or 2 ?")) << Pane().Text();
    Type(c.typed);
    ASSERT_TRUE(Shows(ModelRun::Of(config, c.typed).screen));
    if (c.signal == 0) {
      Pane().SendKeys({"C-c"});
    } else {
      ASSERT_EQ(kill(ProgramId(), c.signal), 0);
    }
    EXPECT_EQ(Pane().WaitForExit(), c.signal == 0 ? 130 : 128 + c.signal) << Pane().Text();
    ExpectSettingsRestored();
    EXPECT_EQ(directory.Read(configFileName), config);
    EXPECT_FALSE(directory.Exists(backupFileName));
    ASSERT_EQ(directory.Exists("QKTCNF.SAV"), c.rescued);
    const std::string line = "vantorel-config:thechangesofthisrunwerenotsaved;theyarein" +
                             directory.path() + "/QKTCNF.SAV:vantorel-config-C'" +
                             directory.path() + "'--restore'" + directory.path() +
                             "/QKTCNF.SAV'putstheminplace";
    EXPECT_EQ(ShownWithoutBlanks().find(line) != std::string::npos, c.rescued) << Pane().Text();
    if (c.rescued) {
      EXPECT_EQ(LoadConfigFromBytes(directory.Read("QKTCNF.SAV")).systemFile, "NEWNAME");
    }
  }
}

}  // namespace
}  // namespace vantorel::testing
