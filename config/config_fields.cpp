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
constexpr ConfigField Number(std::string_view name, const FileLine& line, ScreenWords screen) {
  return {name, FieldKind::number, &line, nullptr, RecordAccess<Real, member>(), {}, screen};
}
template <auto member>
constexpr ConfigField Count(std::string_view name, const FileLine& line, const FieldList& list,
                            ScreenWords screen) {
  return {name, FieldKind::count, &line, &list, RecordAccess<Real, member>(), {}, screen};
}
template <auto member>
constexpr ConfigField Text(std::string_view name, const FileLine& line, ScreenWords screen) {
  return {name, FieldKind::text, &line, nullptr, {}, RecordAccess<std::string, member>(), screen};
}
template <auto member>
constexpr ConfigField Stamp(std::string_view name, const FileLine& line) {
  return {name, FieldKind::stamp, &line, nullptr, {}, RecordAccess<std::string, member>()};
}
template <auto list, auto member>
constexpr ConfigField EntryNumber(std::string_view name, const FileLine& line, ScreenWords screen) {
  return {name, FieldKind::number, &line, nullptr, EntryAccess<Real, list, member>(), {}, screen};
}
template <auto list, auto member>
constexpr ConfigField EntryText(std::string_view name, const FileLine& line, ScreenWords screen) {
  return {name,  FieldKind::text, &line, nullptr, {}, EntryAccess<std::string, list, member>(),
          screen};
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
    EntryNumber<&C::dcs, &DirectionalCoupler::value>(
        "value", dcLine, {"DC value                                    "}),
    EntryNumber<&C::dcs, &DirectionalCoupler::hiLoss>(
        "hiLoss", dcLine, {"Hi-end insertion loss of this DC            "}),
    EntryNumber<&C::dcs, &DirectionalCoupler::loLoss>(
        "loLoss", dcLine, {"Lo-end insertion loss of this DC            "}),
};
constexpr ConfigField tapFields[] = {
    EntryNumber<&C::taps, &Tap::value>("value", tapLine,
                                       {"Tap value                                  "}),
    EntryNumber<&C::taps, &Tap::hiLoss4Port>("hiLoss4Port", tapLine,
                                             {"Hi-end insertion loss of the 4 port version"}),
    EntryNumber<&C::taps, &Tap::loLoss4Port>("loLoss4Port", tapLine,
                                             {"Lo-end insertion loss of the 4 port version"}),
    EntryNumber<&C::taps, &Tap::hiLoss2Port>("hiLoss2Port", tapLine,
                                             {"Hi-end insertion loss of the 2 port version"}),
    EntryNumber<&C::taps, &Tap::loLoss2Port>("loLoss2Port", tapLine,
                                             {"Lo-end insertion loss of the 2 port version"}),
};
constexpr ConfigField ampModuleFields[] = {
    EntryText<&C::ampModules, &AmplifierModule::name>("name", moduleNameLine,
                                                      {"Amplifier module #", " IS CURRENTLY     "}),
    EntryNumber<&C::ampModules, &AmplifierModule::number>(
        "number", moduleNumberLine, {"Number kept with the module                "}),
};
constexpr ConfigField stationFields[] = {
    EntryText<&C::stations, &Station::name>("name", stationLine,
                                            {"Station #", " was                      "}),
};
constexpr ConfigField fwdEqFields[] = {
    EntryText<&C::fwdEqs, &ForwardEqualizer::name>("name", fwdEqLine,
                                                   {"Forward Equalizer #", "     is         "}),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::hiAtten>(
        "hiAtten", fwdEqLine, {"Hi-end attenuation is                      "}),
    EntryNumber<&C::fwdEqs, &ForwardEqualizer::loAtten>(
        "loAtten", fwdEqLine, {"Lo-end attenuation is                      "}),
};
constexpr ConfigField bridgerFields[] = {
    EntryText<&C::bridgers, &BridgerSplitter::id>("id", bridgerLine,
                                                  {"Bridger splitter ID.                       "}),
    EntryNumber<&C::bridgers, &BridgerSplitter::hiAtten>(
        "hiAtten", bridgerLine, {"Hi-end attenuation                         "}),
    EntryNumber<&C::bridgers, &BridgerSplitter::loAtten>(
        "loAtten", bridgerLine, {"Lo-end attenuation                         "}),
};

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

constexpr ConfigField fieldTable[] = {
    Text<&C::systemFile>("systemFile", systemFileLine,
                         {"Current System File =                        "}),
    Number<&C::topEndFrequency>("topEndFrequency", topEndLine,
                                {"Top end frequency is currently              "}),
    Number<&C::atten500FusedCh2>("atten500FusedCh2", attenuationLine,
                                 {"500 fused disc ch.2 attenuation             "}),
    Number<&C::atten500P3Ch2>("atten500P3Ch2", attenuationLine,
                              {"500 P III      ch.2 attenuation             "}),
    Number<&C::atten750FusedCh2>("atten750FusedCh2", attenuationLine,
                                 {"750 fused disc ch.2 attenuation             "}),
    Number<&C::atten750P3Ch2>("atten750P3Ch2", attenuationLine,
                              {"750 P III      ch.2 attenuation             "}),
    Number<&C::inlineEqHiAtten>("inlineEqHiAtten", attenuationLine,
                                {"In-line Equalizer Hi-end attenuation        "}),
    Number<&C::inlineEqLoAtten>("inlineEqLoAtten", attenuationLine,
                                {"In-line Equalizer Lo-end attenuation        "}),
    Number<&C::twoPortSplitterLoss>("twoPortSplitterLoss", splitterLine,
                                    {"Two port splitter loss                      "}),
    Count<&C::dcCount>("dcCount", dcCountLine, dcList,
                       {"There are currently", " Directional couplers"}),
    Count<&C::tapCount>("tapCount", tapCountLine, tapList,
                        {"There are currently", " Taps available "}),
    Count<&C::ampModuleCount>("ampModuleCount", moduleCountLine, ampModuleList,
                              {"Total amplifier modules                    "}),
    Count<&C::stationCount>("stationCount", stationCountLine, stationList,
                            {"Total Stations available                   "}),
    Number<&C::feederLevelHi>("feederLevelHi", levelLine,
                              {"Default hi-end Feeder levels are           "}),
    Number<&C::feederLevelLo>("feederLevelLo", levelLine,
                              {"Default lo-end Feeder levels are           "}),
    Number<&C::trunkLevelHi>("trunkLevelHi", levelLine,
                             {"Default Hi-end Trunk levels are            "}),
    Number<&C::trunkLevelLo>("trunkLevelLo", levelLine,
                             {"Default Lo-end Trunk levels are            "}),
    Number<&C::tapPortMinHi>("tapPortMinHi", tapPortMinimumLine,
                             {"Default Hi-end Tap port minimum is         "}),
    Number<&C::tapPortMinLo>("tapPortMinLo", tapPortMinimumLine,
                             {"Default Lo-end Tap port minimum is         "}),
    Count<&C::fwdEqCount>("fwdEqCount", fwdEqCountLine, fwdEqList,
                          {"There are", " Forward EQs for amps."}),
    Count<&C::bridgerCount>("bridgerCount", bridgerCountLine, bridgerList,
                            {"Total Bridger Splitters                    "}),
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

std::string ScreenPhrase(const ConfigField& field) {
  const auto squeezed = [](std::string_view words) {
    std::string phrase;
    for (char c : words) {
      if (c == ' ' && (phrase.empty() || phrase.back() == ' ')) continue;
      phrase += c;
    }
    if (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    return phrase;
  };
  std::string phrase = squeezed(field.screen.label);
  const std::string suffix = squeezed(field.screen.suffix);
  if (!suffix.empty()) phrase += " ... " + suffix;
  return phrase;
}

const ConfigField* FieldAt(const SystemConfig& config, std::size_t entry, const void* address) {
  const ConfigField* found = nullptr;
  const auto standsThere = [&](const ConfigField& field, std::size_t at) {
    return HoldsNumber(field) ? field.number.of(config, at) == address
                              : field.text.of(config, at) == address;
  };
  for (const ConfigField& field : fieldTable) {
    if (entry == 0 && standsThere(field, 0)) found = &field;
    if (entry == 0 || field.counted == nullptr || entry > field.counted->capacity) continue;
    for (const ConfigField& entryField : field.counted->entryFields) {
      if (standsThere(entryField, entry)) found = &entryField;
    }
  }
  return found;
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
