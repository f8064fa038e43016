// --load of the JSON document that --print=json prints: round trips through other programs that
// read and write JSON (jq, python3's json), edits made with jq, numbers read as --set reads them,
// and documents that are refused, each with its message, leaving the directory as it was. Most in
// process; the jq pipeline also through the built program.

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/save_file.h"
#include "control/options.h"
#include "script/script.h"
#include "tests/control/program_process.h"
#include "tests/control/script_records.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::ExampleRecord;
using testing::FullRecord;
using testing::RandomRecord;
using testing::Saved;
using testing::SavedToday;
using testing::Snapshot;
using testing::TempDirectory;

constexpr Date today = testing::scriptDay;
const std::string unchanged = "; QKT.CNF is unchanged\n";

ScriptOutcome RunIn(const TempDirectory& directory, std::vector<std::string_view> arguments,
                    const std::string& input = {}, const TextEncoding& encoding = {}) {
  return testing::RunScript(directory, arguments, {input, encoding});
}

bool Installed(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

bool JqInstalled() {
  return Installed("command -v jq");
}

constexpr const char* noJq =
    "jq is not installed (Debian: jq; the test step installs it where it "
    "runs as root)";

// What `command` (a shell command) writes of `input`, or nothing when it fails.
std::optional<std::string> Through(const std::string& command, const std::string& input) {
  TempDirectory work;
  work.Write("in", input);
  const std::string line =
      command + " < '" + work.PathOf("in") + "' > '" + work.PathOf("out") + "'";
  if (std::system(line.c_str()) != 0) return std::nullopt;
  return work.Read("out");
}

// The document --print=json prints, as it is and as other programs write it back after reading
// it: jq (laid out and compact) and python3's json module. Each reads numbers as doubles and
// writes texts in its own escapes.
struct Producer {
  const char* name;
  std::string command;  // empty: the document as printed
  std::string check;    // that the program is there
};
const std::vector<Producer> producers = {
    {"as printed", "", "true"},
    {"jq", "jq .", "command -v jq"},
    {"jq -c", "jq -c .", "command -v jq"},
    {"python3 json", "python3 -c 'import json,sys; json.dump(json.load(sys.stdin), sys.stdout)'",
     "python3 -c 'import json'"},
};

// The example, a file with every list at its capacity and random records go through each
// producer and load back: onto the file they came from as no change at all, and into a new file
// as the same record, whatever the locale's encoding.
TEST(JsonLoadTest, PrintedJsonLoadsBackThroughOtherProgramsToTheSameRecord) {
  std::mt19937 random(2031);
  std::vector<SystemConfig> records = {ExampleRecord(), FullRecord()};
  for (int i = 0; i < 16; ++i) records.push_back(RandomRecord(random));
  std::string skipped;
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.name);
    if (!Installed(producer.check)) {
      skipped += std::string(skipped.empty() ? "" : ", ") + producer.name;
      continue;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      TempDirectory source;
      source.Write(configFileName, ConfigFileText(records[i]));
      const ScriptOutcome printed = RunIn(source, {"--print=json"});
      ASSERT_EQ(printed.status, 0) << printed.err;
      const std::optional<std::string> json =
          producer.command.empty() ? printed.out : Through(producer.command, printed.out);
      ASSERT_TRUE(json) << printed.out;

      const auto before = Snapshot(source.path());
      const ScriptOutcome same = RunIn(source, {"--load", "-"}, *json);
      EXPECT_EQ(same.status, 0) << same.err << *json;
      EXPECT_EQ(same.out + same.err, "");
      EXPECT_EQ(Snapshot(source.path()), before);

      for (const TextEncoding& encoding : {TextEncoding(), TextEncoding("ISO-8859-1")}) {
        TempDirectory target;
        const ScriptOutcome made = RunIn(target, {"--load", "-", "--create"}, *json, encoding);
        ASSERT_EQ(made.status, 0) << made.err << *json;
        EXPECT_EQ(Saved(LoadConfigFromBytes(target.Read(configFileName))), Saved(records[i]))
            << *json;
      }
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "skipped the producers not installed: " << skipped;
}

// Edits of the printed document with jq, each loaded as one save: a list's array sets its count,
// a count left as printed gives way to its array, a member left out keeps its value.
TEST(JsonLoadTest, EditsMadeWithJqLoadAsOneSave) {
  if (!JqInstalled()) GTEST_SKIP() << noJq;
  struct Case {
    std::string filter;
    std::function<void(SystemConfig&)> change;  // nothing: no change, and no save
  };
  for (const Case& c : std::vector<Case>{
           {".dcs += [{\"value\": 8, \"hiLoss\": 1.5, \"loLoss\": 0.5}]",
            [](SystemConfig& r) {
              r.dcCount = 2;
              r.dcs[2] = {8, 1.5f, 0.5f};
            }},
           {".topEndFrequency = 550 | .systemFile = \"NORTH, ZONE 2\"",
            [](SystemConfig& r) {
              r.topEndFrequency = 550;
              r.systemFile = "NORTH, ZONE 2";
            }},
           {".dcs = []", [](SystemConfig& r) { r.dcCount = 0; }},
           {".dcCount = 0 | del(.dcs)", [](SystemConfig& r) { r.dcCount = 0; }},
           {".taps += [{\"value\": 14}]",
            [](SystemConfig& r) {
              r.tapCount = 1;
              r.taps[1].value = 14;
            }},
           {".dcs[0] |= del(.hiLoss) | .dcs[0].value = 9",
            [](SystemConfig& r) { r.dcs[1].value = 9; }},
           {".ampModules[0].name = \"MODULE É\"",
            [](SystemConfig& r) { r.ampModules[1].name = "MODULE \x90"; }},
           {"{topEndFrequency: 550}", [](SystemConfig& r) { r.topEndFrequency = 550; }},
           {".stations = [{\"name\": \"HEAD END\"}, {}]",
            [](SystemConfig& r) {
              r.stationCount = 2;
              r.stations[1].name = "HEAD END";
            }},
           {"del(.dcs)", nullptr},
           {"del(.format)", nullptr},
           {".stampLine = \"Conf. on 01-01-2000 for SOUTH\"", nullptr},
           {"{}", nullptr},
       }) {
    SCOPED_TRACE(c.filter);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const auto before = Snapshot(directory.path());
    const std::optional<std::string> edited =
        Through("jq '" + c.filter + "'", RunIn(directory, {"--print=json"}).out);
    ASSERT_TRUE(edited);
    const ScriptOutcome outcome = RunIn(directory, {"--load", "-"}, *edited);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out + outcome.err, "");
    if (!c.change) {
      EXPECT_EQ(Snapshot(directory.path()), before);
      continue;
    }
    SystemConfig expected = ExampleRecord();
    c.change(expected);
    EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
    EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  }
}

// A number is read from its own text, as --set reads the same text: never through a double,
// whose rounding to single precision could differ. Zeros that only place the point count for no
// digits, as jq writes a large whole number.
TEST(JsonLoadTest, NumbersReadAsSetReadsTheSameText) {
  struct Case {
    std::string json;
    std::string set;  // the same decimal as --set takes it; empty: the same text
  };
  for (const Case& c : std::vector<Case>{
           {"9.99", ""},
           {"0.1", ""},
           {"-0", ""},
           {"16777217", ""},
           {"0.30000001192092896", ""},
           {"2.5e-3", ""},
           {"1E2", ""},
           {"3.4028235677973366e38", ""},
           {"1.0000000596046448", ""},
           {"1e-45", ""},
           {"123456789012345678", ""},
           {"-1.17549435e-38", ""},
           {"1.00000005960464477539", ""},  // refused: more than 18 digits
           {"340282356779733661637539395458142568448", ""},
           {"-3919925500000000000000", "-39199255E14"},
           {"0.00000000000000000000125", "125E-23"},
           {"1000000000000000000000000000000000000000", ""},  // 1E39: beyond single precision
       }) {
    SCOPED_TRACE(c.json);
    TempDirectory json;
    json.Write(configFileName, ExampleConfig());
    const ScriptOutcome loaded =
        RunIn(json, {"--load", "-"}, "{\"topEndFrequency\": " + c.json + "}");
    TempDirectory set;
    set.Write(configFileName, ExampleConfig());
    const ScriptOutcome changed =
        RunIn(set, {"--set", "topEndFrequency=" + (c.set.empty() ? c.json : c.set)});
    EXPECT_EQ(loaded.status, changed.status) << loaded.err << changed.err;
    EXPECT_EQ(json.Read(configFileName), set.Read(configFileName));
    if (changed.status != 0) {
      EXPECT_EQ(loaded.err, "vantorel-config: standard input: " +
                                changed.err.substr(std::string("vantorel-config: ").size()));
    }
  }
}

// Documents that are refused: each leaves QKT.CNF byte for byte as it was and says why, naming
// the member as jq names it.
TEST(JsonLoadTest, AHostileDocumentIsRefusedLeavingTheFileAsItWas) {
  struct Case {
    std::string document;
    int status;
    std::string err;  // without "vantorel-config: " and "; QKT.CNF is unchanged"
  };
  const std::string nested =
      "standard input: dcs[0].value: nested deeper than the format, an object of settings and of "
      "lists' arrays of entries' objects";
  for (const Case& c : std::vector<Case>{
           {R"({"topEndFrequency": 600, "topEndFrequency": 600})", 2,
            "standard input: topEndFrequency: given twice"},
           {R"({"dcs": [{"value": 1, "hiLoss": 2, "value": 3}]})", 2,
            "standard input: dcs[0].value: given twice"},
           {R"({"topEndFrequncy": 600})", 2,
            "standard input: topEndFrequncy: unknown key; the nearest is topEndFrequency"},
           {R"({"dcs": [{"valeu": 1}]})", 2,
            "standard input: dcs[0].valeu: unknown key; the nearest is dcs[0].value"},
           {R"({"tapz": []})", 2, "standard input: tapz: unknown key; the nearest is taps"},
           {R"({"colour": 1})", 2, "standard input: colour: unknown key"},
           {R"({"taps.2.value": 3})", 2,
            "standard input: taps.2.value: unknown key: an entry's fields stand in its list's "
            "array, as taps[1].value"},
           {R"({"topEndFrequency": "600"})", 2,
            "standard input: topEndFrequency: must be a JSON number, not a string"},
           {R"({"systemFile": 5})", 2,
            "standard input: systemFile: must be a JSON string, not a "
            "number"},
           {R"({"topEndFrequency": null})", 2,
            "standard input: topEndFrequency: must be a JSON number, not null"},
           {R"({"dcCount": true})", 2,
            "standard input: dcCount: must be a JSON number, or a string of the count that the "
            "file holds, not true or false"},
           {R"({"dcs": {"value": 1}})", 2,
            "standard input: dcs: must be an array of DC entries, not an object"},
           {R"({"dcs": [5]})", 2,
            "standard input: dcs[0]: must be an object, the fields of one DC, not a number"},
           {R"({"stampLine": 5})", 2,
            "standard input: stampLine: must be a JSON string, not a "
            "number"},
           {R"({"dcCount": 3, "dcs": [{}]})", 2,
            "standard input: dcCount: 3 disagrees with the 1 entry of dcs (only the count that "
            "the file holds gives way to the array)"},
           {R"({"dcs": [{},{},{},{},{},{},{},{},{},{},{}]})", 2,
            "standard input: dcs: more entries than the 10 that dcs holds"},
           {R"({"dcs": [{"value": [1]}]})", 2, nested},
           {R"({"dcs": [{"value": {"a": {"b": {}}}}]})", 2, nested},
           {R"({"dcs": [[[[[1]]]]]})", 2,
            "standard input: dcs[0]: must be an object, the fields of one DC, not an array"},
           {R"({"topEndFrequency": NaN})", 2,
            "standard input: topEndFrequency: not JSON at line 1, column 21: JSON has no NaN or "
            "Infinity ('NaN')"},
           {"{\n  \"topEndFrequency\":\n  Infinity}", 2,
            "standard input: topEndFrequency: not JSON at line 3, column 3: JSON has no NaN or "
            "Infinity ('Infinity')"},
           {R"({"topEndFrequency": -Infinity})", 2,
            "standard input: topEndFrequency: not JSON at line 1, column 22: JSON has no NaN or "
            "Infinity ('-Infinity')"},
           {"{\"systemFile\": \"A\xFF\"}", 2,
            "standard input: systemFile: not JSON at line 1, column 18: invalid string: "
            "ill-formed UTF-8 byte"},
           {R"({"systemFile": "A\ud800"})", 2,
            "standard input: systemFile: not JSON at line 1, column 24: invalid string: "
            "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
           {R"({"systemFile": "A\u2603"})", 2,
            "standard input: systemFile: the character '☃' (U+2603) is not in the file's code "
            "page ('A☃')"},
           {R"({"systemFile": "A\"B"})", 2,
            "standard input: systemFile: a double quote, which the file cannot hold in a text "
            "('A\\\"B')"},
           {R"({"systemFile": "A\u001aB"})", 2,
            "standard input: systemFile: a control-Z, which ends the file where it stands: no "
            "text can hold it ('A\\x1AB')"},
           {R"({"systemFile": "A→B"})", 2,
            "standard input: systemFile: a control-Z, which ends the file where it stands: no "
            "text can hold it ('A→B')"},
           {R"({"systemFile": "A\u0000B"})", 2,
            "standard input: systemFile: a NUL byte, which a load takes for a damaged file "
            "('A\\x00B')"},
           {"{\"systemFile\": \"" + std::string(255, 'x') + "\"}", 2,
            "standard input: systemFile: longer than the 254 characters that the file reads back "
            "whole ('" +
                std::string(80, 'x') + "...')"},
           {R"({"topEndFrequency": 1e39})", 2,
            "standard input: topEndFrequency: beyond the range of a single-precision number "
            "('1e39')"},
           {R"({"topEndFrequency": 1e400})", 2,
            "standard input: topEndFrequency: beyond the numbers the file reads (more than 18 "
            "digits, an exponent beyond 306, or more than 16 bits) ('1e400')"},
           {R"({"topEndFrequency": 1e-50})", 2,
            "standard input: topEndFrequency: too small for a single-precision number, which "
            "would hold it as 0 ('1e-50')"},
           {R"({"dcCount": 1.5})", 2,
            "standard input: dcCount: a count must be a whole number from 0 to 10 ('1.5')"},
           {R"({"dcCount": 11})", 2,
            "standard input: dcCount: a count must be a whole number from 0 to 10 ('11')"},
           {R"({"format": "vantorel-config/2"})", 2,
            "standard input: format: not the format that this version reads and writes, "
            "vantorel-config/1 ('vantorel-config/2')"},
           {R"({"format": 1})", 2, "standard input: format: must be a JSON string, not a number"},
           {R"({"topEndFrequency": 600} x)", 2,
            "standard input: not JSON at line 1, column 26: invalid literal; expected end of "
            "input"},
           {R"({"topEndFrequency": 600,})", 2,
            "standard input: not JSON at line 1, column 25: unexpected '}'; expected string "
            "literal"},
           {R"({"topEndFrequency": 600)", 2,
            "standard input: not JSON at line 1, column 24: unexpected end of input; expected "
            "'}'"},
           {"{", 2,
            "standard input: not JSON at line 1, column 2: unexpected end of input; expected "
            "string literal"},
           // A good change does not save beside a bad one.
           {R"({"topEndFrequency": 600, "systemFile": 5})", 2,
            "standard input: systemFile: must be a JSON string, not a number"},
           // No object: key lines, as --load read such a file before.
           {R"([{"topEndFrequency": 600}])", 2,
            "standard input:1: [{\\\"topEndFrequency\\\": 600}]: a change must be KEY=VALUE"},
           {"", 0, ""},
           {" \n", 0, ""},
           {"{}", 0, ""},
       }) {
    SCOPED_TRACE(c.document);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const auto before = Snapshot(directory.path());
    const ScriptOutcome outcome = RunIn(directory, {"--load", "-"}, c.document);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err.empty() ? "" : "vantorel-config: " + c.err + unchanged);
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

// Every refusal of a document is told, not only the first; a fault of the text itself ends the
// reading where it stands.
TEST(JsonLoadTest, EachRefusedMemberIsToldAndAFaultOfTheTextEndsTheReading) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const auto before = Snapshot(directory.path());
  const ScriptOutcome outcome = RunIn(
      directory, {"--load", "-"},
      R"({"systemFile": 1, "dcs": [{"value": "8"}, {"hiLos": 1}], "topEndFrequency": NaN, "x": 1})");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "vantorel-config: standard input: systemFile: must be a JSON string, not a number" +
                unchanged +
                "vantorel-config: standard input: dcs[0].value: must be a JSON number, not a "
                "string" +
                unchanged +
                "vantorel-config: standard input: dcs[1].hiLos: unknown key; the nearest is "
                "dcs[1].hiLoss" +
                unchanged +
                "vantorel-config: standard input: topEndFrequency: not JSON at line 1, column "
                "77: JSON has no NaN or Infinity ('NaN')" +
                unchanged);
  EXPECT_EQ(Snapshot(directory.path()), before);
}

// A count that is no whole number, which an old file may hold, loads back as no change; a jq
// edit of its array gives it the array's length.
TEST(JsonLoadTest, AFractionalCountThatTheFileHoldsGivesWayToItsArray) {
  if (!JqInstalled()) GTEST_SKIP() << noJq;
  TempDirectory directory;
  std::string file = ExampleConfig();
  file.replace(file.find("\r\n1\r\n8,"), 5, "\r\n1.5\r\n");
  directory.Write(configFileName, file);
  const std::string json = RunIn(directory, {"--print=json"}).out;
  EXPECT_NE(json.find("\"dcCount\": \"1.5\","), std::string::npos) << json;
  const auto before = Snapshot(directory.path());
  EXPECT_EQ(RunIn(directory, {"--load", "-"}, json).status, 0);
  EXPECT_EQ(Snapshot(directory.path()), before);
  // As a number too, as an earlier version printed it; a count in a string must be the file's.
  std::string number = json;
  number.replace(number.find("\"1.5\""), 5, "1.5");
  EXPECT_EQ(RunIn(directory, {"--load", "-"}, number).status, 0);
  EXPECT_EQ(RunIn(directory, {"--load", "-"}, R"({"dcCount": "2.5"})").err,
            "vantorel-config: standard input: dcCount: \"2.5\" is not the count that the file "
            "holds, which a count in a string must be" +
                unchanged);
  EXPECT_EQ(RunIn(directory, {"--load", "-"}, R"({"dcCount": "1.5 "})").err,
            "vantorel-config: standard input: dcCount: a count in a string must be a JSON number, "
            "as --print=json writes the count that the file holds ('1.5 ')" +
                unchanged);
  EXPECT_EQ(Snapshot(directory.path()), before);
  const std::optional<std::string> added = Through("jq '.dcs += [{\"value\": 3}]'", json);
  ASSERT_TRUE(added);
  const ScriptOutcome outcome = RunIn(directory, {"--load", "-", "-v"}, *added);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "-dcCount=1.5\n+dcCount=2\n+dcs.2.value=3\n+dcs.2.hiLoss=0\n+dcs.2.loLoss=0\n");
}

// Texts are UTF-8 whatever the locale, each character a byte of the code page, the symbols of
// the control bytes included, as --print=json writes them; messages show the document's texts
// in the locale's encoding, or escaped.
TEST(JsonLoadTest, TextsAreTheCodePagesCharactersInUtf8InEveryLocale) {
  for (const TextEncoding& encoding : {TextEncoding(), TextEncoding("ISO-8859-1")}) {
    SCOPED_TRACE(encoding.Codeset());
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const ScriptOutcome outcome =
        RunIn(directory, {"--load", "-"},
              R"({"systemFile": "ÉCOLE ╬☺\t\u00e9", "stations": [{"name": " \\ "}]})", encoding);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const SystemConfig saved = LoadConfigFromBytes(directory.Read(configFileName));
    EXPECT_EQ(saved.systemFile,
              "\x90"
              "COLE \xCE\x01\x09\x82");
    EXPECT_EQ(saved.stations[1].name, " \\ ");
    EXPECT_EQ(RunIn(directory, {"--print=json"}).out.find(R"("systemFile": "ÉCOLE ╬☺○é")") !=
                  std::string::npos,
              true);
  }
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const ScriptOutcome latin1 = RunIn(directory, {"--load", "-"}, R"({"systemFile": "A☃", "é": 1})",
                                     TextEncoding("ISO-8859-1"));
  EXPECT_EQ(latin1.status, 2);
  EXPECT_EQ(latin1.err,
            "vantorel-config: standard input: systemFile: the character U+2603 is not in the "
            "file's code page ('A\\xE2\\x98\\x83')" +
                unchanged + "vantorel-config: standard input: \\xC3\\xA9: unknown key" + unchanged);
}

// The document is told from key lines by its first character: a byte-order mark and blank lines
// may come before it, in a file or on the standard input; a refusal names the file.
TEST(JsonLoadTest, ADocumentIsKnownByItsOpeningBraceInAFileOrOnTheStandardInput) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const std::string raised = "-topEndFrequency=450\n+topEndFrequency=550\n";
  directory.Write("marked.json", "\xEF\xBB\xBF\r\n\t {\"topEndFrequency\": 550}\n");
  directory.Write("bad.json", "{\"topEndFrequency\": \"550\"}");
  ScriptOutcome outcome = RunIn(directory, {"--load", "marked.json", "-n"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, raised);
  outcome = RunIn(directory, {"--load", "-", "-n"}, "\xEF\xBB\xBF{\"topEndFrequency\": 550}");
  EXPECT_EQ(outcome.out, raised);
  outcome = RunIn(directory, {"--load", "bad.json"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "vantorel-config: bad.json: topEndFrequency: must be a JSON number, not a string" +
                unchanged);
  EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
}

// The pipeline of the README through the built program: --print=json, jq, --load -.
TEST(JsonLoadProcessTest, TheProgramLoadsWhatJqMadeOfItsJson) {
  if (!JqInstalled()) GTEST_SKIP() << noJq;
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const testing::Launch launch{{}, {locale}, {}, {}, false};
    const testing::Outcome printed =
        testing::RunConfigProgram(directory.path(), {"--print=json"}, "", launch);
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::optional<std::string> added = Through(
        "jq '.dcs += [{\"value\": 8, \"hiLoss\": 1.5, \"loLoss\": 0.5}] | .systemFile = "
        "\"ÉCOLE\"'",
        printed.out);
    ASSERT_TRUE(added);
    const testing::Outcome loaded =
        testing::RunConfigProgram(directory.path(), {"--load", "-", "-v"}, *added, launch);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.err, "");
    const SystemConfig saved = LoadConfigFromBytes(directory.Read(configFileName));
    EXPECT_EQ(saved.systemFile,
              "\x90"
              "COLE");
    EXPECT_EQ(saved.dcCount, 2);
    EXPECT_EQ(saved.dcs[2], (DirectionalCoupler{8, 1.5f, 0.5f}));
    directory.Write(configFileName, ExampleConfig());
  }
  const auto before = Snapshot(directory.path());
  const testing::Outcome refused = testing::RunConfigProgram(
      directory.path(), {"--load", "-"}, "{\"dcs\": [{\"value\": 8, \"value\": 9}]}");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "vantorel-config: standard input: dcs[0].value: given twice" + unchanged);
  EXPECT_EQ(Snapshot(directory.path()), before);
}

}  // namespace
}  // namespace vantorel
