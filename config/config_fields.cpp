/*
 * Builds, at compile time, the tables that tie each value of the settings file to its place in a
 * SystemConfig, its line of the file, its screen words and the locations its failures carry. Entry
 * tables feed the list descriptions, these feed the count rows of the main table, and WalkKeys
 * goes back down from a count row to its list, so each must be defined before the one that uses
 * it. Loader and writer follow the same rows, which makes the order of the rows the file format.
 * Rows, lines and lists are told apart by address, so code must pass on references to these
 * objects, not copies. All of it is constant with static storage, so pointers and spans into it
 * stay valid for the whole run.
 */
#include "config/config_fields.h"

#include <algorithm>
#include <iterator>

namespace vantorel {

namespace {

// The access of a record field or of an entry's field, for a changing record and a const one,
// each with its type spelt out so that its address has one type.
template <typename Value, auto member>
Value* RecordMember(SystemConfig& config, std::size_t) {
  // The entry number is ignored, so callers can pass a record field's key, with its entry 0, in
  // the same way as an entry's. The pointer aims into the caller's record and lives no longer than
  // that record.
  return &(config.*member);
}
template <typename Value, auto member>
const Value* ConstRecordMember(const SystemConfig& config, std::size_t) {
  // The const twin lets the writer and CountOf, which hold a const record, read through the same
  // row that the loader stores through.
  return &(config.*member);
}
template <typename Value, auto list, auto member>
Value* EntryMember(SystemConfig& config, std::size_t entry) {
  // The entry number reaches the list's index operator unchanged, so the numbering from 1 that
  // WalkKeys uses is the one the list sees.
  return &((config.*list)[entry].*member);
}
template <typename Value, auto list, auto member>
const Value* ConstEntryMember(const SystemConfig& config, std::size_t entry) {
  return &((config.*list)[entry].*member);
}

template <typename Value, auto member>
constexpr FieldAccess<Value> RecordAccess() {
  // The order matters: the changing accessor fills `at`, the const one `of`. The member is a
  // template argument, so each field gets a plain function of its own, whose address is a constant
  // and can stand in a constexpr table.
  return {&RecordMember<Value, member>, &ConstRecordMember<Value, member>};
}
template <typename Value, auto list, auto member>
constexpr FieldAccess<Value> EntryAccess() {
  return {&EntryMember<Value, list, member>, &ConstEntryMember<Value, list, member>};
}

// The fields of each kind: a name, a line of the file, the location of the dialogue's store
// (0 where no screen stores it), the list a count counts and the screen's words.
template <auto member>
constexpr ConfigField Number(std::string_view name, const FileLine& line, int storeLocation,
                             ScreenWords screen) {
  // The values follow the member order of ConfigField. The empty braces leave the text accessors
  // null, so a caller must ask HoldsNumber before it picks `number` or `text`.
  return {name,   FieldKind::number, &line, nullptr, RecordAccess<Real, member>(), {},
          screen, storeLocation};
}
template <auto member>
constexpr ConfigField Count(std::string_view name, const FileLine& line, int storeLocation,
                            const FieldList& list, ScreenWords screen) {
  // Only this maker sets `counted`, and that pointer alone makes WalkKeys go on to the list's
  // entries after the row. The value itself is kept and reached as a Real, like any other number.
  return {name, FieldKind::count, &line,        &list, RecordAccess<Real, member>(),
          {},   screen,           storeLocation};
}
template <auto member>
constexpr ConfigField Text(std::string_view name, const FileLine& line, int storeLocation,
                           ScreenWords screen) {
  return {name,   FieldKind::text, &line, nullptr, {}, RecordAccess<std::string, member>(),
          screen, storeLocation};
}
template <auto member>
constexpr ConfigField Stamp(std::string_view name, const FileLine& line) {
  // The screen words and the store location keep their defaults, empty and 0, so ScreenPhrase
  // gives an empty text for this row.
  return {name, FieldKind::stamp, &line, nullptr, {}, RecordAccess<std::string, member>()};
}
template <auto list, auto member>
constexpr ConfigField EntryNumber(std::string_view name, const FileLine& line, int storeLocation,
                                  ScreenWords screen) {
  // One row serves all entries of its list: the template arguments fix the list and the member,
  // and the entry is chosen only when an accessor is called.
  return {name,   FieldKind::number, &line, nullptr, EntryAccess<Real, list, member>(), {},
          screen, storeLocation};
}
template <auto list, auto member>
constexpr ConfigField EntryText(std::string_view name, const FileLine& line, int storeLocation,
                                ScreenWords screen) {
  return {name,   FieldKind::text, &line, nullptr, {}, EntryAccess<std::string, list, member>(),
          screen, storeLocation};
}

using C = SystemConfig;

// The lines of the file in file order, each list's count line before its entry's lines.
constexpr FileLine systemFileLine{320, 2130, "the system file name"};
constexpr FileLine topEndLine{330, 2140, "the top end frequency"};
// Fields share a line of the file by pointing to the same FileLine object, as OnOneLine compares
// addresses. Six rows name this one, so they are written as six values with commas between them,
// and a failure on any of them carries 340 while reading or 2150 while writing.
constexpr FileLine attenuationLine{340, 2150, "the cable and in-line equalizer attenuations"};
constexpr FileLine splitterLine{350, 2160, "the two-port splitter loss"};
constexpr FileLine dcCountLine{360, 2170, "the directional coupler count"};
constexpr FileLine dcLine{380, 2190, "a directional coupler"};
constexpr FileLine tapCountLine{410, 2220, "the tap count"};
constexpr FileLine tapLine{430, 2240, "a tap"};
constexpr FileLine moduleCountLine{460, 2270, "the amplifier module count"};
// A module's name and number have a FileLine each, so every module takes two lines of the file; a
// coupler, whose three fields share one object, takes a single line.
constexpr FileLine moduleNameLine{480, 2290, "an amplifier module's name"};
constexpr FileLine moduleNumberLine{490, 2300, "an amplifier module's number"};
constexpr FileLine stationCountLine{520, 2330, "the station count"};
constexpr FileLine stationLine{540, 2350, "a station's name"};
constexpr FileLine levelLine{570, 2380, "the default feeder and trunk levels"};
constexpr FileLine tapPortMinimumLine{580, 2390, "the default tap port minimums"};
constexpr FileLine fwdEqCountLine{590, 2400, "the forward equalizer count"};
constexpr FileLine fwdEqLine{610, 2420, "a forward equalizer"};
constexpr FileLine bridgerCountLine{640, 2450, "the bridger splitter count"};
constexpr FileLine bridgerLine{660, 2470, "a bridger splitter"};
constexpr FileLine stampFileLine{stampReadLocation, stampWriteLocation, "the stamp"};

// The order of these rows is the order of the values on the line: value, hiLoss, loLoss. All three
// are numbers, so swapping two rows would still load old files without a failure, but with the
// values exchanged.
constexpr ConfigField dcFields[] = {
    EntryNumber<&C::dcs, &DirectionalCoupler::value>(
        "value", dcLine, 1030, {"DC value                                    "}),
    EntryNumber<&C::dcs, &DirectionalCoupler::hiLoss>(
        "hiLoss", dcLine, 1060, {"Hi-end insertion loss of this DC            "}),
    EntryNumber<&C::dcs, &DirectionalCoupler::loLoss>(
        "loLoss", dcLine, 1080, {"Lo-end insertion loss of this DC            "}),
};
constexpr ConfigField tapFields[] = {
    EntryNumber<&C::taps, &Tap::value>("value", tapLine, 1160,
                                       {"Tap value                                  "}),
    EntryNumber<&C::taps, &Tap::hiLoss4Port>("hiLoss4Port", tapLine, 1190,
                                             {"Hi-end insertion loss of the 4 port version"}),
    EntryNumber<&C::taps, &Tap::loLoss4Port>("loLoss4Port", tapLine, 1220,
                                             {"Lo-end insertion loss of the 4 port version"}),
    EntryNumber<&C::taps, &Tap::hiLoss2Port>("hiLoss2Port", tapLine, 1250,
                                             {"Hi-end insertion loss of the 2 port version"}),
    EntryNumber<&C::taps, &Tap::loLoss2Port>("loLoss2Port", tapLine, 1280,
                                             {"Lo-end insertion loss of the 2 port version"}),
};
// The name shows its value between label and suffix. The number has store location 0, as no screen
// stores it; its words serve the listing of the settings.
constexpr ConfigField ampModuleFields[] = {
    EntryText<&C::ampModules, &AmplifierModule::name>("name", moduleNameLine, 1610,
                                                      {"Amplifier module #", " IS CURRENTLY     "}),
    EntryNumber<&C::ampModules, &AmplifierModule::number>(
        "number", moduleNumberLine, 0, {"Number kept with the module                "}),
};
constexpr ConfigField stationFields[] = {
    EntryText<&C::stations, &Station::name>("name", stationLine, 1680,
                                            {"Station #", " was                      "}),
};
// This line mixes kinds: the writer puts the name in quotes and the two numbers bare, as in
// "A",1,2, going by each row's kind.
constexpr ConfigField fwdEqFields[] = {
    EntryText<&C::fwdEqs, &ForwardEqualizer::name>("name", fwdEqLine, 1940,
                                                   {"Forward Equalizer #", "     is         "}),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::hiAtten>(
        "hiAtten", fwdEqLine, 1970, {"Hi-end attenuation is                      "}),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::loAtten>(
        "loAtten", fwdEqLine, 2000, {"Lo-end attenuation is                      "}),
};
constexpr ConfigField bridgerFields[] = {
    EntryText<&C::bridgers, &BridgerSplitter::id>("id", bridgerLine, 1450,
                                                  {"Bridger splitter ID.                       "}),
    EntryNumber<&C::bridgers, &BridgerSplitter::hiAtten>(
        "hiAtten", bridgerLine, 1470, {"Hi-end attenuation                         "}),
    EntryNumber<&C::bridgers, &BridgerSplitter::loAtten>(
        "loAtten", bridgerLine, 1500, {"Lo-end attenuation                         "}),
};

// The capacity comes from the list's own type, so a resized list changes the loader's limit too:
// with a capacity of 10, a count of 11 is refused. The span takes its length from the entry table,
// so an added row is walked without any other change here.
constexpr FieldList dcList{"dcs", decltype(C::dcs)::capacity, dcFields, "DC"};
constexpr FieldList tapList{"taps", decltype(C::taps)::capacity, tapFields, "Tap"};
constexpr FieldList ampModuleList{"ampModules", decltype(C::ampModules)::capacity, ampModuleFields,
                                  "Amplifier module"};
constexpr FieldList stationList{"stations", decltype(C::stations)::capacity, stationFields,
                                "Station"};
constexpr FieldList fwdEqList{"fwdEqs", decltype(C::fwdEqs)::capacity, fwdEqFields,
                              "Forward Equalizer"};
constexpr FieldList bridgerList{"bridgers", decltype(C::bridgers)::capacity, bridgerFields,
                                "Bridger splitter"};

// Rows that share a FileLine must stay next to each other, because the writer ends a line as soon
// as the next row names another one; a row put between two attenuations would split their line in
// two. Store locations do not follow the file order: tapPortMinHi with 1330 stands after
// trunkLevelLo with 1810. Moving a row changes what is read and what is written alike, so files
// saved before would no longer match.
constexpr ConfigField fieldTable[] = {
    Text<&C::systemFile>("systemFile", systemFileLine, 720,
                         {"Current System File =                        "}),
    Number<&C::topEndFrequency>("topEndFrequency", topEndLine, 750,
                                {"Top end frequency is currently              "}),
    Number<&C::atten500FusedCh2>("atten500FusedCh2", attenuationLine, 780,
                                 {"500 fused disc ch.2 attenuation             "}),
    Number<&C::atten500P3Ch2>("atten500P3Ch2", attenuationLine, 810,
                              {"500 P III      ch.2 attenuation             "}),
    Number<&C::atten750FusedCh2>("atten750FusedCh2", attenuationLine, 840,
                                 {"750 fused disc ch.2 attenuation             "}),
    Number<&C::atten750P3Ch2>("atten750P3Ch2", attenuationLine, 870,
                              {"750 P III      ch.2 attenuation             "}),
    Number<&C::inlineEqHiAtten>("inlineEqHiAtten", attenuationLine, 900,
                                {"In-line Equalizer Hi-end attenuation        "}),
    Number<&C::inlineEqLoAtten>("inlineEqLoAtten", attenuationLine, 930,
                                {"In-line Equalizer Lo-end attenuation        "}),
    Number<&C::twoPortSplitterLoss>("twoPortSplitterLoss", splitterLine, 960,
                                    {"Two port splitter loss                      "}),
    Count<&C::dcCount>("dcCount", dcCountLine, 990, dcList,
                       {"There are currently", " Directional couplers"}),
    Count<&C::tapCount>("tapCount", tapCountLine, 1120, tapList,
                        {"There are currently", " Taps available "}),
    Count<&C::ampModuleCount>("ampModuleCount", moduleCountLine, 1570, ampModuleList,
                              {"Total amplifier modules                    "}),
    Count<&C::stationCount>("stationCount", stationCountLine, 1640, stationList,
                            {"Total Stations available                   "}),
    Number<&C::feederLevelHi>("feederLevelHi", levelLine, 1720,
                              {"Default hi-end Feeder levels are           "}),
    Number<&C::feederLevelLo>("feederLevelLo", levelLine, 1750,
                              {"Default lo-end Feeder levels are           "}),
    Number<&C::trunkLevelHi>("trunkLevelHi", levelLine, 1780,
                             {"Default Hi-end Trunk levels are            "}),
    Number<&C::trunkLevelLo>("trunkLevelLo", levelLine, 1810,
                             {"Default Lo-end Trunk levels are            "}),
    Number<&C::tapPortMinHi>("tapPortMinHi", tapPortMinimumLine, 1330,
                             {"Default Hi-end Tap port minimum is         "}),
    Number<&C::tapPortMinLo>("tapPortMinLo", tapPortMinimumLine, 1360,
                             {"Default Lo-end Tap port minimum is         "}),
    Count<&C::fwdEqCount>("fwdEqCount", fwdEqCountLine, 1900, fwdEqList,
                          {"There are", " Forward EQs for amps."}),
    Count<&C::bridgerCount>("bridgerCount", bridgerCountLine, 1410, bridgerList,
                            {"Total Bridger Splitters                    "}),
    Stamp<&C::stampLine>("stampLine", stampFileLine),
};

// The field named `name` among `fields`, found while compiling: a name that is not there stops
// the build.
consteval const ConfigField& Named(std::span<const ConfigField> fields, std::string_view name) {
  // The first match wins, so a name must be unique within its table, though not across tables:
  // "name" stands in three of the entry tables. The result refers to the row itself, so its
  // address equals the `field` pointer of a key from a walk.
  for (const ConfigField& field : fields) {
    if (field.name == name) return field;
  }
  // Reaching a throw is not allowed in a constant expression, so this is a compile error and never
  // an exception at run time.
  throw "no field of that name";
}

}  // namespace

std::span<const ConfigField> RecordFields() {
  return fieldTable;
}

const ConfigField& CountField(const FieldList& list) {
  // The match is by address: `list` must be one of the list objects defined above, reached for
  // example through a key or a row's `counted`. A copy with equal contents matches no row.
  return *std::find_if(std::begin(fieldTable), std::end(fieldTable),
                       [&list](const ConfigField& field) { return field.counted == &list; });
}

Real CountOf(const SystemConfig& config, const FieldList& list) {
  // Entry 0 is a filler that the record accessor ignores. The count is returned as it stands in
  // the record, not limited to the capacity; WalkKeysInUse passes it through EntriesInUse for
  // that.
  return *CountField(list).number.of(config, 0);
}

std::string ScreenPhrase(const ConfigField& field) {
  const auto squeezed = [](std::string_view words) {
    std::string phrase;
    for (char c : words) {
      // Drops a blank at the start or after another blank, so "500 P III      ch.2 attenuation
      // " becomes "500 P III ch.2 attenuation " with one blank left at its end. The test for empty
      // has to come first, since back() needs a character.
      if (c == ' ' && (phrase.empty() || phrase.back() == ' ')) continue;
      phrase += c;
    }
    // Runs of blanks are already cut to one, so removing a single character is enough.
    if (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    return phrase;
  };
  std::string phrase = squeezed(field.screen.label);
  const std::string suffix = squeezed(field.screen.suffix);
  // The dots stand for the value: "There are" and " Forward EQs for amps." give "There are ...
  // Forward EQs for amps.". The suffix is tested after squeezing, so one of blanks alone would add
  // no dots.
  if (!suffix.empty()) phrase += " ... " + suffix;
  return phrase;
}

const ConfigField* FirstFieldReadAt(int readLocation) {
  const ConfigField* found = nullptr;
  // One entry for each list is enough, as all entries share the same rows and lines; no record is
  // needed and no accessor is called.
  WalkKeys([](const FieldList&) { return std::size_t{1}; },
           [&found, readLocation](const ConfigKey& key) {
             // WalkKeys cannot be stopped early, so the null test keeps the first match while the
             // walk runs on. For 340 that is atten500FusedCh2, for 380 the coupler's value; 310,
             // the opening of the file, belongs to no line and gives nullptr.
             if (found == nullptr && key.field->line->readLocation == readLocation) {
               // The key lasts only for this call, but its field pointer aims into a static table
               // and can be returned.
               found = key.field;
             }
           });
  return found;
}

namespace fields {
// With constinit these references are bound at compile time, so tables in other source files can
// use them in their own initialisation whatever order the files are initialised in. A field
// renamed in its table must be renamed in the text here too, or the build stops.
constinit const ConfigField& systemFile = Named(fieldTable, "systemFile");
constinit const ConfigField& topEndFrequency = Named(fieldTable, "topEndFrequency");
constinit const ConfigField& atten500FusedCh2 = Named(fieldTable, "atten500FusedCh2");
constinit const ConfigField& atten500P3Ch2 = Named(fieldTable, "atten500P3Ch2");
constinit const ConfigField& atten750FusedCh2 = Named(fieldTable, "atten750FusedCh2");
constinit const ConfigField& atten750P3Ch2 = Named(fieldTable, "atten750P3Ch2");
constinit const ConfigField& inlineEqHiAtten = Named(fieldTable, "inlineEqHiAtten");
constinit const ConfigField& inlineEqLoAtten = Named(fieldTable, "inlineEqLoAtten");
constinit const ConfigField& twoPortSplitterLoss = Named(fieldTable, "twoPortSplitterLoss");
constinit const ConfigField& dcCount = Named(fieldTable, "dcCount");
constinit const ConfigField& tapCount = Named(fieldTable, "tapCount");
constinit const ConfigField& ampModuleCount = Named(fieldTable, "ampModuleCount");
constinit const ConfigField& stationCount = Named(fieldTable, "stationCount");
constinit const ConfigField& feederLevelHi = Named(fieldTable, "feederLevelHi");
constinit const ConfigField& feederLevelLo = Named(fieldTable, "feederLevelLo");
constinit const ConfigField& trunkLevelHi = Named(fieldTable, "trunkLevelHi");
constinit const ConfigField& trunkLevelLo = Named(fieldTable, "trunkLevelLo");
constinit const ConfigField& tapPortMinHi = Named(fieldTable, "tapPortMinHi");
constinit const ConfigField& tapPortMinLo = Named(fieldTable, "tapPortMinLo");
constinit const ConfigField& fwdEqCount = Named(fieldTable, "fwdEqCount");
constinit const ConfigField& bridgerCount = Named(fieldTable, "bridgerCount");
namespace dcs {
// An entry field's reference stands for the field in any entry; the caller adds the number, as in
// fields::dcs::value.number.at(config, 2) for DC #2.
constinit const ConfigField& value = Named(dcFields, "value");
constinit const ConfigField& hiLoss = Named(dcFields, "hiLoss");
constinit const ConfigField& loLoss = Named(dcFields, "loLoss");
}  // namespace dcs
namespace taps {
// Each lookup goes to its own list's table: "value" is a row of both dcFields and tapFields, and
// naming the wrong table would compile and reach the other list.
constinit const ConfigField& value = Named(tapFields, "value");
constinit const ConfigField& hiLoss4Port = Named(tapFields, "hiLoss4Port");
constinit const ConfigField& loLoss4Port = Named(tapFields, "loLoss4Port");
constinit const ConfigField& hiLoss2Port = Named(tapFields, "hiLoss2Port");
constinit const ConfigField& loLoss2Port = Named(tapFields, "loLoss2Port");
}  // namespace taps
namespace ampModules {
constinit const ConfigField& name = Named(ampModuleFields, "name");
constinit const ConfigField& number = Named(ampModuleFields, "number");
}  // namespace ampModules
namespace stations {
constinit const ConfigField& name = Named(stationFields, "name");
}  // namespace stations
namespace fwdEqs {
constinit const ConfigField& name = Named(fwdEqFields, "name");
constinit const ConfigField& hiAtten = Named(fwdEqFields, "hiAtten");
constinit const ConfigField& loAtten = Named(fwdEqFields, "loAtten");
}  // namespace fwdEqs
namespace bridgers {
constinit const ConfigField& id = Named(bridgerFields, "id");
constinit const ConfigField& hiAtten = Named(bridgerFields, "hiAtten");
constinit const ConfigField& loAtten = Named(bridgerFields, "loAtten");
}  // namespace bridgers
}  // namespace fields

}  // namespace vantorel
