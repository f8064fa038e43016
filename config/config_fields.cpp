#include "config/config_fields.h"

#include <algorithm>
#include <iterator>

namespace vantorel {

namespace {

// The access of a record field or of an entry's field, for a changing record and a const one,
// each with its type spelt out so that its address has one type.
template <typename Value, auto member>
Value* RecordMember(SystemConfig& config, std::size_t) {
  return &(config.*member);
}
template <typename Value, auto member>
const Value* ConstRecordMember(const SystemConfig& config, std::size_t) {
  return &(config.*member);
}
template <typename Value, auto list, auto member>
Value* EntryMember(SystemConfig& config, std::size_t entry) {
  return &((config.*list)[entry].*member);
}
template <typename Value, auto list, auto member>
const Value* ConstEntryMember(const SystemConfig& config, std::size_t entry) {
  return &((config.*list)[entry].*member);
}

template <typename Value, auto member>
constexpr FieldAccess<Value> RecordAccess() {
  return {&RecordMember<Value, member>, &ConstRecordMember<Value, member>};
}
template <typename Value, auto list, auto member>
constexpr FieldAccess<Value> EntryAccess() {
  return {&EntryMember<Value, list, member>, &ConstEntryMember<Value, list, member>};
}

template <auto member>
constexpr ConfigField Number(std::string_view name, const FileLine& line) {
  return {name, FieldKind::number, &line, nullptr, RecordAccess<Real, member>(), {}};
}
template <auto member>
constexpr ConfigField Count(std::string_view name, const FileLine& line, const FieldList& list) {
  return {name, FieldKind::count, &line, &list, RecordAccess<Real, member>(), {}};
}
template <auto member>
constexpr ConfigField Text(std::string_view name, const FileLine& line) {
  return {name, FieldKind::text, &line, nullptr, {}, RecordAccess<std::string, member>()};
}
template <auto member>
constexpr ConfigField Stamp(std::string_view name, const FileLine& line) {
  return {name, FieldKind::stamp, &line, nullptr, {}, RecordAccess<std::string, member>()};
}
template <auto list, auto member>
constexpr ConfigField EntryNumber(std::string_view name, const FileLine& line) {
  return {name, FieldKind::number, &line, nullptr, EntryAccess<Real, list, member>(), {}};
}
template <auto list, auto member>
constexpr ConfigField EntryText(std::string_view name, const FileLine& line) {
  return {name, FieldKind::text, &line, nullptr, {}, EntryAccess<std::string, list, member>()};
}

using C = SystemConfig;

// The lines of the file in file order, each list's count line before its entry's lines.
constexpr FileLine systemFileLine{320, 2130, "the system file name"};
constexpr FileLine topEndLine{330, 2140, "the top end frequency"};
constexpr FileLine attenuationLine{340, 2150, "the cable and in-line equalizer attenuations"};
constexpr FileLine splitterLine{350, 2160, "the two-port splitter loss"};
constexpr FileLine dcCountLine{360, 2170, "the directional coupler count"};
constexpr FileLine dcLine{380, 2190, "a directional coupler"};
constexpr FileLine tapCountLine{410, 2220, "the tap count"};
constexpr FileLine tapLine{430, 2240, "a tap"};
constexpr FileLine moduleCountLine{460, 2270, "the amplifier module count"};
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

constexpr ConfigField dcFields[] = {
    EntryNumber<&C::dcs, &DirectionalCoupler::value>("value", dcLine),
    EntryNumber<&C::dcs, &DirectionalCoupler::hiLoss>("hiLoss", dcLine),
    EntryNumber<&C::dcs, &DirectionalCoupler::loLoss>("loLoss", dcLine),
};
constexpr ConfigField tapFields[] = {
    EntryNumber<&C::taps, &Tap::value>("value", tapLine),
    EntryNumber<&C::taps, &Tap::hiLoss4Port>("hiLoss4Port", tapLine),
    EntryNumber<&C::taps, &Tap::loLoss4Port>("loLoss4Port", tapLine),
    EntryNumber<&C::taps, &Tap::hiLoss2Port>("hiLoss2Port", tapLine),
    EntryNumber<&C::taps, &Tap::loLoss2Port>("loLoss2Port", tapLine),
};
constexpr ConfigField ampModuleFields[] = {
    EntryText<&C::ampModules, &AmplifierModule::name>("name", moduleNameLine),
    EntryNumber<&C::ampModules, &AmplifierModule::number>("number", moduleNumberLine),
};
constexpr ConfigField stationFields[] = {
    EntryText<&C::stations, &Station::name>("name", stationLine),
};
constexpr ConfigField fwdEqFields[] = {
    EntryText<&C::fwdEqs, &ForwardEqualizer::name>("name", fwdEqLine),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::hiAtten>("hiAtten", fwdEqLine),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::loAtten>("loAtten", fwdEqLine),
};
constexpr ConfigField bridgerFields[] = {
    EntryText<&C::bridgers, &BridgerSplitter::id>("id", bridgerLine),
    EntryNumber<&C::bridgers, &BridgerSplitter::hiAtten>("hiAtten", bridgerLine),
    EntryNumber<&C::bridgers, &BridgerSplitter::loAtten>("loAtten", bridgerLine),
};

constexpr FieldList dcList{"dcs", decltype(C::dcs)::capacity, dcFields};
constexpr FieldList tapList{"taps", decltype(C::taps)::capacity, tapFields};
constexpr FieldList ampModuleList{"ampModules", decltype(C::ampModules)::capacity, ampModuleFields};
constexpr FieldList stationList{"stations", decltype(C::stations)::capacity, stationFields};
constexpr FieldList fwdEqList{"fwdEqs", decltype(C::fwdEqs)::capacity, fwdEqFields};
constexpr FieldList bridgerList{"bridgers", decltype(C::bridgers)::capacity, bridgerFields};

constexpr ConfigField fieldTable[] = {
    Text<&C::systemFile>("systemFile", systemFileLine),
    Number<&C::topEndFrequency>("topEndFrequency", topEndLine),
    Number<&C::atten500FusedCh2>("atten500FusedCh2", attenuationLine),
    Number<&C::atten500P3Ch2>("atten500P3Ch2", attenuationLine),
    Number<&C::atten750FusedCh2>("atten750FusedCh2", attenuationLine),
    Number<&C::atten750P3Ch2>("atten750P3Ch2", attenuationLine),
    Number<&C::inlineEqHiAtten>("inlineEqHiAtten", attenuationLine),
    Number<&C::inlineEqLoAtten>("inlineEqLoAtten", attenuationLine),
    Number<&C::twoPortSplitterLoss>("twoPortSplitterLoss", splitterLine),
    Count<&C::dcCount>("dcCount", dcCountLine, dcList),
    Count<&C::tapCount>("tapCount", tapCountLine, tapList),
    Count<&C::ampModuleCount>("ampModuleCount", moduleCountLine, ampModuleList),
    Count<&C::stationCount>("stationCount", stationCountLine, stationList),
    Number<&C::feederLevelHi>("feederLevelHi", levelLine),
    Number<&C::feederLevelLo>("feederLevelLo", levelLine),
    Number<&C::trunkLevelHi>("trunkLevelHi", levelLine),
    Number<&C::trunkLevelLo>("trunkLevelLo", levelLine),
    Number<&C::tapPortMinHi>("tapPortMinHi", tapPortMinimumLine),
    Number<&C::tapPortMinLo>("tapPortMinLo", tapPortMinimumLine),
    Count<&C::fwdEqCount>("fwdEqCount", fwdEqCountLine, fwdEqList),
    Count<&C::bridgerCount>("bridgerCount", bridgerCountLine, bridgerList),
    Stamp<&C::stampLine>("stampLine", stampFileLine),
};

}  // namespace

std::span<const ConfigField> RecordFields() {
  return fieldTable;
}

const ConfigField& CountField(const FieldList& list) {
  return *std::find_if(std::begin(fieldTable), std::end(fieldTable),
                       [&list](const ConfigField& field) { return field.counted == &list; });
}

Real CountOf(const SystemConfig& config, const FieldList& list) {
  return *CountField(list).number.of(config, 0);
}

const FieldList* ListCountedBy(const SystemConfig& config, const Real& count) {
  for (const ConfigField& field : fieldTable) {
    if (field.counted != nullptr && field.number.of(config, 0) == &count) return field.counted;
  }
  return nullptr;
}

const ConfigField* FirstFieldReadAt(int readLocation) {
  const ConfigField* found = nullptr;
  WalkKeys([](const FieldList&) { return std::size_t{1}; },
           [&found, readLocation](const ConfigKey& key) {
             if (found == nullptr && key.field->line->readLocation == readLocation) {
               found = key.field;
             }
           });
  return found;
}

}  // namespace vantorel
