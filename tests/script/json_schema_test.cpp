// --print=schema: the JSON Schema of --print=json's document, checked by a validator that this
// project did not write (python3's jsonschema, draft 2020-12): every document that --print=json
// prints is valid, and documents that --load refuses for their shape are not.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// Checks the schema, then writes for each line of a file (one document a line) "valid" or
// "invalid", one a line. Numbers are read exactly, as Decimals, so that the limits of single
// precision are compared as --load compares them: a number of whole value is an integer, as
// draft 2020-12 says.
constexpr const char* validateLines =
    "import decimal,json,sys\n"
    "from jsonschema import Draft202012Validator, validators\n"
    "def exact(text): return json.loads(text,parse_float=decimal.Decimal)\n"
    "schema=exact(open(sys.argv[1]).read())\n"
    "Draft202012Validator.check_schema(schema)\n"
    "base=Draft202012Validator.TYPE_CHECKER\n"
    "def integer(checker,instance):\n"
    "  if isinstance(instance,decimal.Decimal): return instance==instance.to_integral_value()\n"
    "  return base.is_type(instance,'integer')\n"
    "Exact=validators.extend(Draft202012Validator,type_checker=base.redefine('integer',integer))\n"
    "validator=Exact(schema)\n"
    "for line in open(sys.argv[2],encoding='utf-8'):\n"
    "  try: document=exact(line)\n"
    "  except ValueError: print('unreadable'); continue\n"
    "  print('valid' if validator.is_valid(document) else 'invalid')\n";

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
  std::vector<SystemConfig> records = {testing::ExampleRecord(), testing::FullRecord()};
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
  add("text with a double quote", R"({"systemFile": "A\"B"})", false);
  add("text of the edges of the code page", R"({"systemFile": "\u0001\u007f\u2302\u00a0 ~#!"})",
      true);
  add("text with a control-Z", R"({"systemFile": "\u001a"})", false);
  add("text with the glyph of a control-Z", R"({"systemFile": "\u2192"})", false);
  add("number beyond single precision", R"({"topEndFrequency": 3.40282357e38})", false);
  add("number held as the largest", R"({"topEndFrequency": 3.40282356e38})", true);
  add("number held as 0", R"({"topEndFrequency": 7e-46})", false);
  add("least subnormal", R"({"topEndFrequency": -1.4e-45})", true);
  add("fractional count", R"({"dcCount": 2.5})", false);
  add("count of an old file", R"({"dcCount": "-1", "tapCount": "12.5"})", true);
  add("whole count written with a point", R"({"dcCount": 2.0})", true);
  add("longest stamp read and more", "{\"stampLine\": \"" + std::string(300, 'x') + "\"}", true);

  std::string command =
      *python + " '" + work.PathOf("validate.py") + "' '" + work.PathOf("schema.json") + "'";
  for (const std::string& name : names) command += " '" + work.PathOf(name) + "'";
  command += " > '" + work.PathOf("verdicts") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(work.Read("verdicts"), expected);
}

// Documents made by walking the schema with random choices, near the edges of what it allows
// and just beyond: each member taken or left out, numbers at the limits of single precision
// (from the schema's own bounds, rounded to 18 digits either way), the least normal and
// subnormal, zeros and forms with many zeros; counts at 0 and the capacity in several forms;
// texts of 0, 254 and 255 characters of the pattern's edge characters, and characters just
// outside it. The rules that the schema's description names are kept by the walk: a count given
// with its array is the array's length, and a count in a string is the count of the file.
class SchemaWalk {
 public:
  SchemaWalk(const nlohmann::json& schema, std::map<std::string, std::string> fileCounts,
             std::uint32_t seed)
      : schema_(schema), fileCounts_(std::move(fileCounts)), random_(seed) {}

  // Documents of one member each, at every edge of the first number, count and text of the
  // document's object and of an entry: numbers at each bound and float limit to 1 to 18 digits,
  // either side; counts from one below 0 to one above the capacity in several forms; texts of
  // each first and last character of the pattern's ranges and of their neighbours outside.
  std::vector<std::string> EdgeDocuments() {
    std::vector<std::string> documents;
    std::set<std::string> kinds;  // of the members met, where in the document
    const auto edges = [&](const std::string& name, const nlohmann::json& node,
                           const std::string& before, const std::string& after,
                           const std::string& where) {
      const std::string kind = where + (node.contains("anyOf") ? "count" : node.value("type", ""));
      if (!kinds.insert(kind).second) return;
      for (const std::string& value : EdgeValues(name, node))
        documents.push_back(before + value + after);
    };
    for (const auto& [name, node] : schema_["properties"].items()) {
      if (node.value("type", "") != "array") {
        edges(name, node, "{\"" + name + "\": ", "}", "");
        continue;
      }
      for (const auto& [field, inner] : node["items"]["properties"].items()) {
        edges(field, inner, "{\"" + name + "\": [{\"" + field + "\": ", "}]}", "entry ");
      }
    }
    return documents;
  }

  std::string Document() {
    std::string out = "{";
    std::string separator;
    std::map<std::string, std::size_t> lengths;  // of the arrays given
    std::vector<std::pair<std::string, std::string>> given;
    // One document in three holds one member alone, on which alone its verdict then turns.
    const std::size_t members = schema_["properties"].size();
    const std::size_t alone = Chance(3) ? Below(members) : members;
    std::size_t index = 0;
    for (const auto& [name, node] : schema_["properties"].items()) {
      const bool taken = alone == members ? Chance(5) : index == alone;
      ++index;
      if (!taken) continue;
      if (node.value("type", "") == "array") {
        std::size_t length = 0;
        given.emplace_back(name, Array(node, length));
        lengths[name] = length;
      } else {
        given.emplace_back(name, Value(name, node));
      }
    }
    // A count given with its array: the array's length, in a form a count takes.
    for (auto& [name, value] : given) {
      const std::string list = ListOfCount(name);
      if (!list.empty() && lengths.count(list) != 0 && value.front() != '"') {
        value = IntegerForm(static_cast<long long>(lengths[list]));
      }
    }
    for (const auto& [name, value] : given) {
      out += separator + "\"" + name + "\": " + value;
      separator = ", ";
    }
    return out + "}";
  }

 private:
  bool Chance(int in) { return Below(static_cast<std::size_t>(in)) == 0; }
  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  // The list whose count `name` is, from the schema's words ("dcs ... their number is dcCount").
  std::string ListOfCount(const std::string& name) const {
    for (const auto& [list, node] : schema_["properties"].items()) {
      const std::string words = node.value("description", "");
      if (node.value("type", "") == "array" &&
          words.find("their number is " + name + ",") != std::string::npos) {
        return list;
      }
    }
    return {};
  }

  std::string Array(const nlohmann::json& node, std::size_t& length) {
    const std::size_t most = node["maxItems"].get<std::size_t>();
    const std::size_t choice = Below(6);
    length = choice == 0 ? 0 : choice == 1 ? most : choice == 2 ? most + 1 : Below(most + 1);
    std::string out = "[";
    for (std::size_t i = 0; i < length; ++i) {
      out += (i == 0 ? "" : ", ") + std::string("{");
      std::string separator;
      for (const auto& [name, field] : node["items"]["properties"].items()) {
        if (!Chance(2)) continue;
        out += separator + "\"" + name + "\": " + Value(name, field);
        separator = ", ";
      }
      out += "}";
    }
    return out + "]";
  }

  std::string Value(const std::string& name, const nlohmann::json& node) {
    if (node.contains("const")) return node["const"].dump();
    if (node.contains("anyOf")) {
      const nlohmann::json& branch = node["anyOf"][Below(node["anyOf"].size())];
      if (branch.value("type", "") == "string") return CountString(name);
      // A number that is the file's count is taken even where it is no whole number from 0 to
      // the capacity, as an earlier --print=json wrote it: given in a string instead.
      const std::string number = Value(name, branch);
      if (std::strtod(number.c_str(), nullptr) ==
          std::strtod(fileCounts_.at(name).c_str(), nullptr)) {
        return CountString(name);
      }
      return number;
    }
    const std::string type = node.value("type", "");
    if (type == "integer") return Integer(node);
    if (type == "number") return Number(node);
    if (type == "string") return String(node);
    ADD_FAILURE() << "a schema node the walk does not know: " << node.dump();
    return "null";
  }

  std::vector<std::string> EdgeValues(const std::string& name, const nlohmann::json& node) {
    std::vector<std::string> values;
    if (node.contains("anyOf")) {
      const nlohmann::json& whole = node["anyOf"][0];
      const long long most = whole["maximum"].get<long long>();
      for (long long count = -1; count <= most + 1; ++count) {
        for (int form = 0; form < 5; ++form) {
          const std::string value = IntegerForm(count);
          if (std::strtod(value.c_str(), nullptr) !=
              std::strtod(fileCounts_.at(name).c_str(), nullptr))
            values.push_back(value);
        }
      }
      for (int form = 0; form < 3; ++form) values.push_back(CountString(name));
      return values;
    }
    const std::string type = node.value("type", "");
    if (type == "number") {
      const double bounds[] = {node["exclusiveMaximum"].get<double>(),
                               node["not"]["maximum"].get<double>(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               std::nextafter(std::numeric_limits<float>::min(), 0.0f)};
      for (const double bound : bounds) {
        for (int digits = 1; digits <= 18; ++digits) {
          for (int step = -1; step <= 1; ++step) {
            values.push_back(Decimal(bound, digits, step));
            values.push_back("-" + Decimal(bound, digits, step));
          }
        }
      }
      return values;
    }
    if (type == "string" && node.contains("pattern")) {
      const auto ranges = Ranges(Decoded(node["pattern"].get<std::string>()));
      const std::size_t most = node["maxLength"].get<std::size_t>();
      for (const auto& [first, last] : ranges) {
        for (const char32_t code : {first, last, char32_t(first - 1), char32_t(last + 1)}) {
          if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) continue;
          values.push_back("\"" + Character(code) + "\"");
          // At the end of a text of the longest length.
          std::string longest = "\"";
          for (std::size_t i = 1; i < most; ++i)
            longest += Character(ranges[i % ranges.size()].first);
          values.push_back(longest + Character(code) + "\"");
        }
      }
    }
    return values;
  }

  // The file's count in a string, in one of the forms of the pattern.
  std::string CountString(const std::string& name) {
    const std::string count = fileCounts_.at(name);
    const bool exponent = count.find('E') != std::string::npos;
    switch (exponent ? 0 : Below(3)) {
      case 0:
        return "\"" + count + "\"";
      case 1:
        return "\"" + count + (count.find('.') == std::string::npos ? ".0" : "0") + "\"";
      default:
        return "\"" + count + "e0\"";
    }
  }

  std::string IntegerForm(long long value) {
    const std::string digits = std::to_string(value);
    switch (Below(5)) {
      case 0:
        return digits + ".0";
      case 1:
        return digits + "e0";
      case 2:
        return value == 0 ? "0E-1" : digits + "0E-1";
      case 3:
        return digits + ".000000000000000000000";
      default:
        return digits;
    }
  }

  std::string Integer(const nlohmann::json& node) {
    const long long least = node["minimum"].get<long long>();
    const long long most = node["maximum"].get<long long>();
    const long long picks[] = {least, most, least - 1, most + 1};
    const std::size_t choice = Below(8);
    if (choice < 4) return IntegerForm(picks[choice]);
    if (choice == 4) return std::to_string(most) + ".5";  // a fraction just inside
    return IntegerForm(least +
                       static_cast<long long>(Below(static_cast<std::size_t>(most - least + 1))));
  }

  // `value` to `digits` significant digits, or with its last digit one lower or higher.
  static std::string Decimal(double value, int digits, int step) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    std::string out = text;
    if (step == 0) return out;
    const std::size_t e = out.find('e');
    std::size_t last = e - 1;
    // One unit of the last digit up or down, carrying.
    for (;;) {
      char& d = out[last];
      if (d == '.' || d == '-') {
        --last;
        continue;
      }
      if (step > 0 && d == '9') {
        d = '0';
      } else if (step < 0 && d == '0') {
        d = '9';
      } else {
        d = static_cast<char>(d + step);
        break;
      }
      if (last == 0) break;
      --last;
    }
    return out;
  }

  std::string Number(const nlohmann::json& node) {
    // The schema's own bounds: the limit of the range, and the magnitude held as 0.
    const double limit = node["exclusiveMaximum"].get<double>();
    const double zero = node["not"]["maximum"].get<double>();
    const std::string sign = Chance(2) ? "-" : "";
    switch (Below(12)) {
      case 0:
        return sign +
               Decimal(limit, static_cast<int>(Below(18)) + 1, static_cast<int>(Below(3)) - 1);
      case 1:
        return sign +
               Decimal(zero, static_cast<int>(Below(18)) + 1, static_cast<int>(Below(3)) - 1);
      case 2: {
        const float edges[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               std::nextafter(std::numeric_limits<float>::min(), 0.0f)};
        const float edge = edges[Below(4)];
        return sign +
               Decimal(edge, static_cast<int>(Below(18)) + 1, static_cast<int>(Below(3)) - 1);
      }
      case 3: {
        const char* zeros[] = {"0", "0.0", "0e999", "0E-999", "0.000000000000000000000000"};
        return sign + zeros[Below(5)];
      }
      case 4:
        // Many digits that only place the point, or trailing zeros: few significant ones.
        return sign + (Chance(2) ? "0." + std::string(Below(50), '0') + "15"
                                 : "15" + std::string(Below(40), '0') + "." + std::string(30, '0'));
      case 5:
        return sign + "1e" + std::to_string(static_cast<int>(Below(100)) - 50);
      default: {
        for (;;) {
          const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
          if (std::isfinite(value)) return ShortestNumberText(value);
        }
      }
    }
  }

  // The characters of the pattern "^[...]*$", as ranges of code points.
  static std::vector<std::pair<char32_t, char32_t>> Ranges(const std::u32string& pattern) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    EXPECT_TRUE(pattern.starts_with(U"^[") && pattern.ends_with(U"]*$"));
    for (std::size_t i = 2; i + 3 < pattern.size(); ++i) {
      if (i + 2 < pattern.size() - 3 && pattern[i + 1] == U'-') {
        ranges.emplace_back(pattern[i], pattern[i + 2]);
        i += 2;
      } else {
        ranges.emplace_back(pattern[i], pattern[i]);
      }
    }
    return ranges;
  }

  static std::u32string Decoded(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? byte : byte & (0x7F >> length);
      for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
      out += code;
      i += static_cast<std::size_t>(length);
    }
    return out;
  }

  // A character in JSON: escaped where JSON must escape it, and now and then where it may.
  std::string Character(char32_t code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
    if (code < 0x20 || code == '"' || code == '\\' || Chance(8)) {
      if (code == '"') return "\\\"";
      if (code == '\\') return "\\\\";
      return escape;
    }
    std::string out;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
  }

  std::string String(const nlohmann::json& node) {
    if (!node.contains("pattern")) {  // the stamp: any text
      std::string out = "\"";
      for (std::size_t i = Below(300); i > 0; --i)
        out += Character(0x20 + static_cast<char32_t>(Below(0x2600)));
      return out + "\"";
    }
    const std::size_t most = node["maxLength"].get<std::size_t>();
    const auto ranges = Ranges(Decoded(node["pattern"].get<std::string>()));
    const std::size_t choice = Below(5);
    const std::size_t length = choice == 0   ? 0
                               : choice == 1 ? most
                               : choice == 2 ? most + 1
                                             : Below(20);
    // Now and then one character just outside the pattern, before one of its ranges or after
    // it, among characters inside.
    const std::size_t outside = length > 0 && Chance(2) ? Below(length) : length;
    std::string out = "\"";
    for (std::size_t i = 0; i < length; ++i) {
      const auto& [first, last] = ranges[Below(ranges.size())];
      char32_t code = Chance(2)   ? first
                      : Chance(2) ? last
                                  : first + static_cast<char32_t>(Below(last - first + 1));
      if (i == outside) {
        // Each neighbour of the pattern's ranges in turn, so that every one is met.
        const auto& [before, after] = ranges[outsideTurn_ / 2 % ranges.size()];
        code = outsideTurn_++ % 2 == 0 ? before - 1 : after + 1;
      }
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) code = '?';  // no NUL: JSON's own rule
      out += Character(code);
    }
    return out + "\"";
  }

  const nlohmann::json& schema_;
  std::map<std::string, std::string> fileCounts_;
  std::mt19937 random_;
  std::size_t outsideTurn_ = 0;
};

// The schema and --load agree on every document walked from the schema, on a file that holds
// whole counts and on one that holds the counts of an old file; and every document that
// --print=json prints of a random file, old counts among them, is valid and loads back.
TEST(JsonSchemaTest, TheSchemaAndTheLoadAgreeOnDocumentsWalkedFromTheSchema) {
  const std::optional<std::string> python = Validator();
  if (!python) {
    GTEST_SKIP() << "python3's jsonschema is not installed (Debian: python3-jsonschema; the test "
                    "step installs it where it runs as root)";
  }
  TempDirectory work;
  const std::string schemaText = RunIn(work, {"--print=schema"}).out;
  work.Write("schema.json", schemaText);
  work.Write("validate.py", validateLines);
  const nlohmann::json schema = nlohmann::json::parse(schemaText);

  SystemConfig old = testing::ExampleRecord();
  old.dcCount = -1;
  old.tapCount = 12.5f;
  old.ampModuleCount = 1.75f;
  old.stationCount = -3.4e38f;
  old.fwdEqCount = 0.5f;
  old.bridgerCount = 10.25f;
  const std::vector<SystemConfig> bases{testing::ExampleRecord(), testing::Saved(old)};

  std::vector<std::string> documents;
  std::vector<int> loaded;  // --load's status of each
  std::uint32_t seed = 3107;
  for (const SystemConfig& base : bases) {
    TempDirectory directory;
    directory.Write(configFileName, ConfigFileText(base));
    std::map<std::string, std::string> counts;
    for (const ConfigField& field : RecordFields()) {
      if (field.kind == FieldKind::count)
        counts[std::string(field.name)] = ShortestNumberText(NumberOf(base, {&field, nullptr, 0}));
    }
    SchemaWalk walk(schema, counts, seed++);
    std::vector<std::string> walked = walk.EdgeDocuments();
    for (int i = 0; i < 1500; ++i) walked.push_back(walk.Document());
    for (const std::string& document : walked) {
      documents.push_back(document);
      loaded.push_back(ExitCode(
          testing::RunScript(directory, {"--load", "-", "-n"}, {documents.back(), {}, nullptr})
              .status));
    }
  }
  // Printed documents of random files, some with the counts of old files.
  std::mt19937 random(2031);
  std::vector<std::string> printed;
  for (int i = 0; i < 60; ++i) {
    SystemConfig record = testing::RandomRecord(random);
    if (i % 2 == 1) {
      const Real oldCounts[] = {-1, 10.5f, -0.25f, 0.5f, 1e-30f, -3.4e38f, 2.75f};
      record.dcCount = oldCounts[random() % 7];
      record.tapCount = oldCounts[random() % 7] + 2;
      record.bridgerCount = oldCounts[random() % 7];
      record = testing::Saved(record);
    }
    TempDirectory source;
    source.Write(configFileName, ConfigFileText(record));
    const ScriptOutcome json = RunIn(source, {"--print=json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const ScriptOutcome back = testing::RunScript(source, {"--load", "-"}, {json.out, {}, nullptr});
    EXPECT_EQ(back.status, 0) << back.err << json.out;
    EXPECT_EQ(source.Read(configFileName), ConfigFileText(record))
        << "a load of its own print saves";
    std::string line = json.out;
    std::erase(line, '\n');
    documents.push_back(line);
    loaded.push_back(0);
    printed.push_back(line);
  }
  std::string lines;
  for (const std::string& document : documents) lines += document + "\n";
  work.Write("documents", lines);
  std::system(("cp " + work.PathOf("documents") + " /tmp/j31/docs").c_str());
  const std::string command = *python + " '" + work.PathOf("validate.py") + "' '" +
                              work.PathOf("schema.json") + "' '" + work.PathOf("documents") +
                              "' > '" + work.PathOf("verdicts") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string verdicts = work.Read("verdicts");
  std::size_t at = 0;
  int accepted = 0;
  int disagreements = 0;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::size_t end = verdicts.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "no verdict for document " << i;
    const std::string verdict = verdicts.substr(at, end - at);
    at = end + 1;
    ASSERT_NE(verdict, "unreadable") << "the walk made no JSON: " << documents[i];
    const bool valid = verdict == "valid";
    accepted += loaded[i] == 0 ? 1 : 0;
    if (valid == (loaded[i] == 0)) continue;
    if (++disagreements <= 10) {
      ADD_FAILURE() << (valid ? "valid for the schema, refused by --load (status "
                              : "invalid for the schema, taken by --load (status ")
                    << loaded[i] << "): " << documents[i];
    }
  }
  EXPECT_EQ(disagreements, 0);
  RecordProperty("taken", accepted);
  // Both verdicts are met often enough for the walk to show the edges.
  EXPECT_GT(accepted, static_cast<int>(documents.size()) / 10);
  EXPECT_LT(accepted, static_cast<int>(documents.size()) * 9 / 10);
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
          R"("topEndFrequency": {"type": "number", "exclusiveMinimum": -340282356779733661637539395458142568448, "exclusiveMaximum": 340282356779733661637539395458142568448, "not": {"minimum": -7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625E-46, "maximum": 7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625E-46, "not": {"const": 0}}, "description": "Top end frequency is currently"})",
          R"("systemFile": {"type": "string", "maxLength": 254, "pattern": "^[\u0001-\u0019\u001b-\u0021\u0023-\u007f\u00a0-\u00a3)",
          R"("tapCount": {"anyOf": [{"type": "integer", "minimum": 0, "maximum": 12}, {"type": "string", "pattern": "^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"}], "description": "There are currently ... Taps available"})",
          R"("maxItems": 12)",
          R"(, "description": "Tap: Hi-end insertion loss of the 2 port version"})",
          R"(]*$", "description": "Station: Station # ... was"})",
          R"("stampLine": {"type": "string", "description")",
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
