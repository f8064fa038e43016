// --print=schema: the JSON Schema of --print=json's document, checked by a validator that this
// project did not write (python3's jsonschema, draft 2020-12): every document that --print=json
// prints is valid, and documents that --load refuses for their shape are not.

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "control/options.h"
#include "script/json_schema.h"
#include "script/script.h"
#include "tests/control/program_process.h"
#include "tests/control/script_records.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::TempDirectory;

ScriptOutcome RunIn(const TempDirectory& directory, std::vector<std::string_view> arguments) {
  const Options options = ParseOptions(arguments);
  EXPECT_EQ(options.error, "");
  PosixFileSystem files(directory.path());
  ScriptContext context{files, directory.path(), [] { return Date{12, 20, 2026}; }, {}, {}, {}};
  return RunScriptCommand(options, context);
}

// A Python with jsonschema: Debian's own (python3-jsonschema), or else the one on the path.
std::optional<std::string> Validator() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string check = std::string(python) + " -c 'import jsonschema' >/dev/null 2>&1";
    if (std::system(check.c_str()) == 0) return python;
  }
  return std::nullopt;
}

// Checks the schema itself against draft 2020-12, then writes for each document its name and
// "valid" or "invalid", one a line.
constexpr const char* validate =
    "import json,sys\n"
    "from jsonschema import Draft202012Validator\n"
    "schema=json.load(open(sys.argv[1]))\n"
    "assert schema['$schema']=='https://json-schema.org/draft/2020-12/schema'\n"
    "Draft202012Validator.check_schema(schema)\n"
    "validator=Draft202012Validator(schema)\n"
    "for path in sys.argv[2:]:\n"
    "  valid=validator.is_valid(json.load(open(path,encoding='utf-8')))\n"
    "  print(path.rsplit('/',1)[-1]+(' valid' if valid else ' invalid'))\n";

// The printed document of the example with `edit` made to its text.
std::string EditedExample(const std::string& json, std::string_view from, std::string_view to) {
  std::string edited = json;
  const std::size_t at = edited.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? edited : edited.replace(at, from.size(), to);
}

TEST(JsonSchemaTest, EveryPrintedDocumentIsValidAndMisshapenOnesAreNot) {
  const std::optional<std::string> python = Validator();
  if (!python) {
    GTEST_SKIP() << "python3's jsonschema is not installed (Debian: python3-jsonschema; the test "
                    "step installs it where it runs as root)";
  }
  TempDirectory work;
  work.Write("schema.json", RunIn(work, {"--print=schema"}).out);
  work.Write("validate.py", validate);
  std::vector<std::string> names;
  std::string expected;
  const auto add = [&](const std::string& name, const std::string& document, bool valid) {
    work.Write(name, document);
    names.push_back(name);
    expected += name + (valid ? " valid\n" : " invalid\n");
  };
  std::mt19937 random(2032);
  std::vector<SystemConfig> records = {LoadConfigFromBytes(ExampleConfig()), testing::FullRecord()};
  for (int i = 0; i < 20; ++i) records.push_back(testing::RandomRecord(random));
  for (std::size_t i = 0; i < records.size(); ++i) {
    TempDirectory source;
    source.Write(configFileName, ConfigFileText(records[i]));
    add("printed" + std::to_string(i), RunIn(source, {"--print=json"}).out, true);
  }
  TempDirectory example;
  example.Write(configFileName, ExampleConfig());
  const std::string json = RunIn(example, {"--print=json"}).out;
  const std::string dc = R"({"value": 8, "hiLoss": 1.5, "loLoss": 0.5})";
  std::string elevenDcs;
  for (int i = 0; i < 11; ++i) elevenDcs += (i == 0 ? "" : ", ") + dc;
  add("unknown member", EditedExample(json, "\"systemFile\"", "\"colour\": 1, \"systemFile\""),
      false);
  add("unknown entry field", EditedExample(json, "\"hiLoss\"", "\"hiLos\""), false);
  add("array too long", EditedExample(json, "[\n    " + dc + "\n  ]", "[" + elevenDcs + "]"),
      false);
  add("number as a string", EditedExample(json, "450", "\"450\""), false);
  add("count beyond capacity", EditedExample(json, "\"dcCount\": 1", "\"dcCount\": 11"), false);
  add("text too long", EditedExample(json, "\"MAINLINE\"", "\"" + std::string(255, 'x') + "\""),
      false);
  add("other format", EditedExample(json, "vantorel-config/1", "vantorel-config/2"), false);
  add("entry not an object", EditedExample(json, "[\n    " + dc + "\n  ]", "[8]"), false);
  add("longest text", EditedExample(json, "\"MAINLINE\"", "\"" + std::string(254, 'x') + "\""),
      true);
  add("members left out", "{\"topEndFrequency\": 550, \"dcs\": [{}]}", true);

  std::string command =
      *python + " '" + work.PathOf("validate.py") + "' '" + work.PathOf("schema.json") + "'";
  for (const std::string& name : names) command += " '" + work.PathOf(name) + "'";
  command += " > '" + work.PathOf("verdicts") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(work.Read("verdicts"), expected);
}

// The schema is walked from the table of fields: each member's type, range and the screens'
// words; it needs no file, and reads none.
TEST(JsonSchemaTest, TheSchemaTellsEachMemberWithTheScreensWordsAndNeedsNoFile) {
  TempDirectory empty;
  const ScriptOutcome outcome = RunIn(empty, {"--print=schema"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, ConfigSchema());
  EXPECT_EQ(empty.Names(), std::vector<std::string>{});
  const std::string& schema = outcome.out;
  for (
      const char* piece : {
          R"("$schema": "https://json-schema.org/draft/2020-12/schema")",
          R"("format": {"const": "vantorel-config/1")",
          R"("topEndFrequency": {"type": "number", "description": "Top end frequency is currently"})",
          R"("systemFile": {"type": "string", "maxLength": 254, "description": "Current System File ="})",
          R"("tapCount": {"type": "number", "minimum": 0, "maximum": 12, "description": "There are currently ... Taps available"})",
          R"("maxItems": 12)",
          R"("hiLoss2Port": {"type": "number", "description": "Tap: Hi-end insertion loss of the 2 port version"})",
          R"("name": {"type": "string", "maxLength": 254, "description": "Station: Station # ... was"})",
          R"("stampLine": {"type": "string", "maxLength": 255)",
      }) {
    EXPECT_NE(schema.find(piece), std::string::npos) << piece;
  }
  // One object closed to other members for the document and for each list's entries.
  std::size_t closed = 0;
  for (std::size_t at = 0;
       (at = schema.find("\"additionalProperties\": false", at)) != std::string::npos; ++at) {
    ++closed;
  }
  std::size_t lists = 0;
  for (const ConfigField& field : RecordFields()) lists += field.counted != nullptr ? 1 : 0;
  EXPECT_EQ(closed, 1 + lists);
  // Through the built program too, in a directory without QKT.CNF.
  const testing::Outcome program = testing::RunConfigProgram(empty.path(), {"--print=schema"});
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.out, schema);
  EXPECT_EQ(empty.Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantorel
