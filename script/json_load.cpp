#include "script/json_load.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/config_fields.h"
#include "config/config_keys.h"

namespace vantorel {

namespace {

using Json = nlohmann::json;

// "line 3, column 14": where the byte at offset `at` stands in `document`.
std::string PlaceIn(std::string_view document, std::size_t at) {
  at = std::min(at, document.size());
  const std::string_view before = document.substr(0, at);
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The depths of the format: the document's object, a list's array, an entry's object.
constexpr int recordDepth = 1;
constexpr int listDepth = 2;
constexpr int entryDepth = 3;

// A text of the document (UTF-8) as a message shows it: in the locale's encoding where that is
// UTF-8, with what cannot be shown escaped; elsewhere its ASCII only, every other byte escaped.
std::string Shown(std::string_view text, const TextEncoding& encoding) {
  constexpr std::size_t longest = 80;
  if (encoding.IsUtf8()) return MessageText(text, encoding, longest);
  static const TextEncoding ascii("ANSI_X3.4-1968");
  return MessageText(text, ascii, longest);
}

// What a JSON value is, as a refusal of a wrong type names it.
enum class ValueKind { number, string, object, array, boolean, null };

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::number:
      return "a number";
    case ValueKind::string:
      return "a string";
    case ValueKind::object:
      return "an object";
    case ValueKind::array:
      return "an array";
    case ValueKind::boolean:
      return "true or false";
    case ValueKind::null:
      return "null";
  }
  return "";
}

// A JSON number's text with its zeros that only place the point taken into its exponent:
// "-3919925500000000000000" as "-39199255E14", the form in which programs that read JSON into
// doubles (jq) write a large whole number. It stands for the same decimal, in the syntax that
// --set reads, which takes at most 18 digits.
std::string SignificantForm(std::string_view number) {
  std::string sign;
  if (number.starts_with('-')) {
    sign = "-";
    number.remove_prefix(1);
  }
  std::string digits;
  long long exponent = 0;
  std::size_t at = 0;
  for (; at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])) != 0; ++at) {
    digits += number[at];
  }
  if (at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])) != 0;
         ++at) {
      digits += number[at];
      --exponent;
    }
  }
  if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    const bool negative = at < number.size() && number[at] == '-';
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
    long long power = 0;
    for (; at < number.size(); ++at) power = std::min(power * 10 + (number[at] - '0'), 99999LL);
    exponent += negative ? -power : power;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return "0";
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long long>(digits.size() - last - 1);
  digits.erase(last + 1);
  return sign + digits + "E" + std::to_string(exponent);
}

// A JSON number read as --set reads its text; one that --set refuses for its digits alone is
// read in its significant form, which stands for the same decimal.
NumberValue ReadJsonNumber(std::string_view text) {
  NumberValue number = ReadScriptNumber(text);
  if (number.value) return number;
  const std::string significant = SignificantForm(text);
  if (significant == text) return number;
  const NumberValue again = ReadScriptNumber(significant);
  return again.value ? again : number;
}

// What the document says of one list: its count member and the length of its array.
struct ListRead {
  std::optional<Real> count;
  std::string countText;   // the count member's number, for its refusal
  std::string countWhere;  // "SHOWNNAME: dcCount: "
  bool held = false;  // given as a string: the count that the file holds, as --print=json prints
                      // one that is no whole number from 0 to the capacity
  std::optional<std::size_t> length;
  bool refused = false;  // its array holds more entries than the list: the count is left alone
};

// Whether `text` is a number in the syntax of JSON (RFC 8259): a count in a string is written so.
bool IsJsonNumberText(std::string_view text) {
  std::size_t at = 0;
  const auto digit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const auto digits = [&] {
    const std::size_t from = at;
    while (digit()) ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.' && (++at, !digits())) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// The member whose value is read next: of the document's object or of an entry's.
struct Member {
  enum class Kind {
    none,     // no value is due, a member's name is
    format,   // the "format" member
    field,    // a record field, or an entry's field
    list,     // a list's array
    skipped,  // refused already (unknown, given twice): its value is passed over
  };
  Kind kind = Kind::none;
  ConfigKey key;                    // of a field
  const FieldList* list = nullptr;  // of a list
  std::string path;                 // as jq names it: "topEndFrequency", "dcs[2].hiLoss"
};

constexpr std::string_view formatMember = "format";

std::string EntryPath(const FieldList& list, std::size_t index) {
  return std::string(list.name) + "[" + std::to_string(index) + "]";
}

std::size_t ListCount() {
  return static_cast<std::size_t>(
      std::count_if(RecordFields().begin(), RecordFields().end(),
                    [](const ConfigField& field) { return field.counted != nullptr; }));
}

// The handler of the parser's events: each value checked where it stands and each refusal added
// as it is met; false ends the reading, after a refusal.
class ChangesReader final : public nlohmann::json_sax<Json> {
 public:
  ChangesReader(std::string_view document, const std::string& shownName,
                const TextEncoding& encoding, std::vector<Change>& changes, Refusals& refusals)
      : document_(document),
        where_(shownName + ": "),
        encoding_(encoding),
        changes_(changes),
        refusals_(refusals),
        lists_(ListCount()) {}

  bool Refused() const { return refused_; }

  bool null() override { return Value(ValueKind::null, {}); }
  bool boolean(bool) override { return Value(ValueKind::boolean, {}); }
  bool number_integer(number_integer_t value) override {
    return Value(ValueKind::number, std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Value(ValueKind::number, std::to_string(value));
  }
  // The number's own text: it is read as --set reads a value, never through a double.
  bool number_float(number_float_t, const string_t& text) override {
    return Value(ValueKind::number, text);
  }
  bool string(string_t& text) override { return Value(ValueKind::string, text); }
  bool binary(binary_t&) override { return Value(ValueKind::null, {}); }  // none in JSON text
  bool start_object(std::size_t) override { return Open(ValueKind::object); }
  bool start_array(std::size_t) override { return Open(ValueKind::array); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& name) override {
    if (skipFrom_ != 0) return true;
    if (depth_ == recordDepth) {
      RecordMember(name);
    } else {
      EntryMember(name);
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& failure) override {
    // A number beyond the range of a double: refused as --set refuses its text.
    constexpr int numberOverflow = 406;
    if (failure.id == numberOverflow && skipFrom_ == 0 && member_.kind == Member::Kind::field &&
        HoldsNumber(*member_.key.field)) {
      const NumberValue number = ReadJsonNumber(lastToken);
      if (!number.value) {
        Refuse(member_.path, number.reason + " ('" + Shown(lastToken, encoding_) + "')");
        return false;
      }
    }
    const std::optional<std::string> word = NoNumberWord(position);
    Refuse(PathHere(), "not JSON at " + Place(position) + ": " +
                           (word ? "JSON has no NaN or Infinity ('" + Shown(*word, encoding_) + "')"
                                 : Detail(failure, lastToken)));
    return false;
  }

 private:
  void Refuse(const std::string& path, const std::string& reason) {
    refusals_.Add(ExitStatus::badRequest,
                  where_ + (path.empty() ? "" : Shown(path, encoding_) + ": ") + reason);
    refused_ = true;
  }

  // The member or entry being read, for a fault of the text itself.
  std::string PathHere() const {
    if (skipFrom_ != 0) return skippedPath_;
    if (member_.kind != Member::Kind::none) return member_.path;
    if (depth_ >= listDepth) return EntryPath(*list_, entry_);
    return {};
  }

  // "line 3, column 14": where the byte at `position` (counted from 1) stands in the document.
  std::string Place(std::size_t position) const {
    return PlaceIn(document_, position == 0 ? 0 : position - 1);
  }

  // What the parser says of the fault, without its heading and place and the token it read last.
  std::string Detail(const nlohmann::detail::exception& failure,
                     const std::string& lastToken) const {
    std::string detail = failure.what();
    const std::size_t column = detail.find(", column ");
    const std::size_t heading =
        column == std::string::npos ? std::string::npos : detail.find(": ", column);
    if (heading != std::string::npos) {
      detail.erase(0, heading + 2);
    } else if (const std::size_t bracket = detail.find("] "); bracket != std::string::npos) {
      detail.erase(0, bracket + 2);
    }
    if (detail.starts_with("syntax error")) {
      if (const std::size_t dash = detail.find(" - "); dash != std::string::npos) {
        detail.erase(0, dash + 3);
      }
    }
    const std::string lastRead = "; last read: '" + lastToken + "'";
    if (const std::size_t at = detail.find(lastRead); at != std::string::npos) {
      detail.erase(at, lastRead.size());
    }
    return Shown(detail, encoding_);
  }

  // The word at `position` where it is a NaN or an infinity, which some programs write for the
  // numbers that JSON has no form for.
  std::optional<std::string> NoNumberWord(std::size_t position) const {
    if (position == 0 || position > document_.size()) return std::nullopt;
    const auto inWord = [](char c) {
      return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '+';
    };
    std::size_t start = position - 1;
    while (start > 0 && inWord(document_[start - 1])) --start;
    std::size_t end = start;
    while (end < document_.size() && inWord(document_[end])) ++end;
    const std::string word(document_.substr(start, end - start));
    std::string lower;
    for (const char c : word) {
      if (c != '-' && c != '+')
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "nan" || lower == "infinity" || lower == "inf") return word;
    return std::nullopt;
  }

  // The member `name` of the document's object: the format, a record field or a list.
  void RecordMember(const std::string& name) {
    member_ = Member{Member::Kind::skipped, {}, nullptr, name};
    if (Repeated(recordNames_, name)) return;
    if (name == formatMember) {
      member_.kind = Member::Kind::format;
      return;
    }
    std::vector<std::string_view> names{formatMember};
    for (const ConfigField& field : RecordFields()) {
      if (field.name == name) {
        member_.kind = Member::Kind::field;
        member_.key = ConfigKey{&field, nullptr, 0};
        return;
      }
      if (field.counted != nullptr && field.counted->name == name) {
        member_.kind = Member::Kind::list;
        member_.list = field.counted;
        return;
      }
    }
    for (const ConfigField& field : RecordFields()) {
      names.push_back(field.name);
      if (field.counted != nullptr) names.push_back(field.counted->name);
    }
    // A key of an entry, as key lines name it, has its place in its list's array.
    const KeyLookup lookup = FindKey(name);
    if (lookup.key && lookup.key->list != nullptr) {
      Refuse(name, "unknown key: an entry's fields stand in its list's array, as " +
                       EntryPath(*lookup.key->list, lookup.key->entry - 1) + "." +
                       std::string(lookup.key->field->name));
      return;
    }
    const std::optional<std::string_view> nearest = NearestName(name, names);
    Unknown(nearest ? std::optional(std::string(*nearest)) : std::nullopt);
  }

  // The member `name` of an entry's object: one of the entry's fields.
  void EntryMember(const std::string& name) {
    const std::string entry = EntryPath(*list_, entry_);
    member_ = Member{Member::Kind::skipped, {}, nullptr, entry + "." + name};
    if (Repeated(entryNames_, name)) return;
    // The nearest is found among the keys of the entry, as --set finds it for "dcs.1.valeu".
    for (const ConfigField& field : list_->entryFields) {
      if (field.name == name) {
        member_.kind = Member::Kind::field;
        member_.key = ConfigKey{&field, list_, entry_ + 1};
        return;
      }
    }
    const std::string key = std::string(list_->name) + "." + std::to_string(entry_ + 1) + ".";
    std::vector<std::string> keys;
    for (const ConfigField& field : list_->entryFields)
      keys.push_back(key + std::string(field.name));
    const std::vector<std::string_view> names(keys.begin(), keys.end());
    const std::optional<std::string_view> nearest = NearestName(key + name, names);
    Unknown(nearest ? std::optional(entry + "." + std::string(nearest->substr(key.size())))
                    : std::nullopt);
  }

  // Refuses the unknown member, naming the nearest known one where one is near, as --set names
  // the nearest key.
  void Unknown(const std::optional<std::string>& nearest) {
    Refuse(member_.path, nearest ? "unknown key; the nearest is " + *nearest : "unknown key");
  }

  // Whether `name` was given before in its object; refused there.
  bool Repeated(std::set<std::string>& names, const std::string& name) {
    if (names.insert(name).second) return false;
    Refuse(member_.path, "given twice");
    return true;
  }

  ListRead& ListOf(const FieldList& list) {
    std::size_t index = 0;
    for (const ConfigField& field : RecordFields()) {
      if (field.counted == &list) break;
      if (field.counted != nullptr) ++index;
    }
    return lists_[index];
  }

  // A value of the wrong type for its member or for an element of a list's array.
  void WrongType(const std::string& path, const std::string& expected, ValueKind kind) {
    Refuse(path, "must be " + expected + ", not " + KindName(kind));
  }
  void WrongMember(ValueKind kind) {
    std::string expected = "a JSON string";
    if (member_.kind == Member::Kind::list) {
      expected = "an array of " + std::string(member_.list->entryName) + " entries";
    } else if (member_.kind == Member::Kind::field && member_.key.field->kind == FieldKind::count) {
      expected = "a JSON number, or a string of the count that the file holds";
    } else if (member_.kind == Member::Kind::field && HoldsNumber(*member_.key.field)) {
      expected = "a JSON number";
    }
    WrongType(member_.path, expected, kind);
  }
  void WrongEntry(ValueKind kind) {
    WrongType(EntryPath(*list_, entry_),
              "an object, the fields of one " + std::string(list_->entryName), kind);
  }

  // An element of a list's array beyond its capacity: the array is refused, once.
  void TooMany() {
    ListRead& read = ListOf(*list_);
    if (read.refused) return;
    read.refused = true;
    Refuse(std::string(list_->name), "more entries than the " + std::to_string(list_->capacity) +
                                         " that " + std::string(list_->name) + " holds");
  }

  // A value that holds no other.
  bool Value(ValueKind kind, std::string_view text) {
    if (skipFrom_ != 0) return true;
    if (depth_ == 0) {
      Refuse({}, "the document must be a JSON object, not " + std::string(KindName(kind)));
      return false;
    }
    if (depth_ == listDepth) {
      if (entry_ < list_->capacity) {
        WrongEntry(kind);
      } else {
        TooMany();
      }
      ++entry_;
      return true;
    }
    const Member member = member_;
    member_.kind = Member::Kind::none;
    switch (member.kind) {
      case Member::Kind::format:
        if (kind != ValueKind::string) {
          member_ = member;
          WrongMember(kind);
        } else if (text != jsonFormat) {
          Refuse(member.path, "not the format that this version reads and writes, " +
                                  std::string(jsonFormat) + " ('" + Shown(text, encoding_) + "')");
        }
        break;
      case Member::Kind::field:
        if (kind == ValueKind::string && member.key.field->kind == FieldKind::count) {
          HeldCount(member, text);
        } else if (kind !=
                   (HoldsNumber(*member.key.field) ? ValueKind::number : ValueKind::string)) {
          member_ = member;
          WrongMember(kind);
        } else {
          Field(member, text);
        }
        break;
      case Member::Kind::list:
        member_ = member;
        WrongMember(kind);
        break;
      case Member::Kind::none:
      case Member::Kind::skipped:
        break;
    }
    member_.kind = Member::Kind::none;
    return true;
  }

  // The value `text` of a field, of its type.
  void Field(const Member& member, std::string_view text) {
    const ConfigKey& key = member.key;
    const std::string shown = " ('" + Shown(text, encoding_) + "')";
    Change change{where_, key, 0, {}, {}};
    switch (key.field->kind) {
      case FieldKind::stamp:
        return;  // every save writes it: passed over, as key lines pass over its line
      case FieldKind::text: {
        TextValue value = ReadJsonText(text, encoding_);
        if (!value.bytes) {
          Refuse(member.path, value.reason + shown);
          return;
        }
        change.text = std::move(*value.bytes);
        break;
      }
      case FieldKind::number:
      case FieldKind::count: {
        const NumberValue number = ReadJsonNumber(text);
        if (!number.value) {
          Refuse(member.path, number.reason + shown);
          return;
        }
        if (key.field->kind == FieldKind::count) {
          // Made once the whole document is read, with its array.
          ListRead& read = ListOf(*key.field->counted);
          read.count = *number.value;
          read.countText = std::string(text);
          read.countWhere = where_ + Shown(member.path, encoding_) + ": ";
          return;
        }
        change.number = *number.value;
        break;
      }
    }
    changes_.push_back(std::move(change));
  }

  // A count given as a string, `text`: the count that the file holds, as --print=json prints
  // one that no script may set; it stands only where the file still holds it.
  void HeldCount(const Member& member, std::string_view text) {
    const std::string shown = " ('" + Shown(text, encoding_) + "')";
    if (!IsJsonNumberText(text)) {
      Refuse(member.path,
             "a count in a string must be a JSON number, as --print=json writes "
             "the count that the file holds" +
                 shown);
      return;
    }
    const NumberValue number = ReadJsonNumber(text);
    if (!number.value) {
      Refuse(member.path, number.reason + shown);
      return;
    }
    ListRead& read = ListOf(*member.key.field->counted);
    read.count = *number.value;
    read.countText = "\"" + Shown(text, encoding_) + "\"";
    read.countWhere = where_ + Shown(member.path, encoding_) + ": ";
    read.held = true;
  }

  // The start of an object or an array.
  bool Open(ValueKind kind) {
    ++depth_;
    if (depth_ > entryDepth) {
      // Inside a value passed over, its refusal tells of it already.
      if (skipFrom_ == 0) {
        Refuse(PathHere(),
               "nested deeper than the format, an object of settings and of lists' arrays of "
               "entries' objects");
      }
      return false;
    }
    if (skipFrom_ != 0) return true;
    if (depth_ == recordDepth) {
      if (kind == ValueKind::object) return true;
      Refuse({}, "the document must be a JSON object, not an array");
      return false;
    }
    if (depth_ == listDepth) {
      // The value of a member of the document's object.
      if (member_.kind == Member::Kind::list && kind == ValueKind::array) {
        list_ = member_.list;
        entry_ = 0;
        member_.kind = Member::Kind::none;
        return true;
      }
      if (member_.kind != Member::Kind::skipped) WrongMember(kind);
      Skip(member_.path);
      return true;
    }
    // An element of a list's array.
    if (entry_ >= list_->capacity) {
      TooMany();
      Skip(EntryPath(*list_, entry_));
      return true;
    }
    if (kind != ValueKind::object) {
      WrongEntry(kind);
      Skip(EntryPath(*list_, entry_));
      return true;
    }
    entryNames_.clear();
    return true;
  }

  // Passes over the value just opened and all it holds, which a refusal has told of.
  void Skip(const std::string& path) {
    skipFrom_ = depth_;
    skippedPath_ = path;
  }

  // The end of an object or an array.
  bool Close() {
    const int closed = depth_--;
    if (skipFrom_ != 0 && closed != skipFrom_) return true;
    if (skipFrom_ != 0) {
      skipFrom_ = 0;
    } else if (closed == listDepth) {
      ListOf(*list_).length = entry_;
    } else if (closed == recordDepth) {
      EndDocument();
    }
    // The value that closed was an element of a list's array, or a member's.
    if (depth_ == listDepth) ++entry_;
    member_.kind = Member::Kind::none;
    return true;
  }

  // The counts, once every member is known: each from its array's length, or from its count
  // member where that agrees with the array or stands alone.
  void EndDocument() {
    std::size_t index = 0;
    for (const ConfigField& field : RecordFields()) {
      if (field.counted == nullptr) continue;
      const FieldList& list = *field.counted;
      const ListRead& read = lists_[index++];
      if (read.refused) continue;
      const ConfigKey key{&field, nullptr, 0};
      bool agrees = true;
      if (read.count) {
        Change change{where_, key, *read.count, {}, {}};
        const NumberValue count = ScriptCount(NumberValue{read.count, {}}, list);
        if (read.held) {
          change.countRefusal = read.countWhere + read.countText +
                                " is not the count that the file holds, which a count in a "
                                "string must be";
        } else if (!count.value) {
          change.countRefusal = read.countWhere + count.reason + " ('" + read.countText + "')";
        }
        agrees = !read.length || EntriesInUse(*read.count, list.capacity) == *read.length;
        if (!agrees) {
          // A count left as --print=json printed it, the count the file holds, gives way to the
          // array; any other is refused.
          const std::string entries = *read.length == 1 ? " entry" : " entries";
          change.countRefusal = read.countWhere + read.countText + " disagrees with the " +
                                std::to_string(*read.length) + entries + " of " +
                                std::string(list.name) +
                                " (only the count that the file holds gives way to the array)";
        }
        changes_.push_back(std::move(change));
      }
      if (read.length && (!read.count || !agrees)) {
        changes_.push_back(Change{where_, key, static_cast<Real>(*read.length), {}, {}});
      }
    }
  }

  std::string_view document_;
  std::string where_;  // "SHOWNNAME: "
  const TextEncoding& encoding_;
  std::vector<Change>& changes_;
  Refusals& refusals_;
  bool refused_ = false;

  int depth_ = 0;
  Member member_;
  int skipFrom_ = 0;  // the depth of the value passed over, 0 where none is
  std::string skippedPath_;
  const FieldList* list_ = nullptr;    // the list whose array is open
  std::size_t entry_ = 0;              // its element being read, from 0
  std::set<std::string> recordNames_;  // the names of the object's members so far
  std::set<std::string> entryNames_;
  std::vector<ListRead> lists_;  // in the order of the record's lists
};

}  // namespace

std::optional<std::string> WideUnicodeText(std::string_view text) {
  const auto starts = [text](std::string_view bytes) { return text.starts_with(bytes); };
  using namespace std::string_view_literals;
  // A byte-order mark; that of UTF-32LE begins as UTF-16LE's does.
  if (starts("\x00\x00\xFE\xFF"sv)) return "UTF-32BE (by its byte-order mark)";
  if (starts("\xFF\xFE\x00\x00"sv)) return "UTF-32LE (by its byte-order mark)";
  if (starts("\xFE\xFF"sv)) return "UTF-16BE (by its byte-order mark)";
  if (starts("\xFF\xFE"sv)) return "UTF-16LE (by its byte-order mark)";
  // Without one, by the NUL bytes of its first two characters, which JSON and key lines begin
  // in ASCII: 00 00 00 xx, 00 xx 00 xx, xx 00 00 00 or xx 00 xx 00.
  if (text.size() < 4) return std::nullopt;
  const auto nul = [text](std::size_t i) { return text[i] == '\0'; };
  constexpr const char* byNul = " (by the NUL bytes of its first characters)";
  if (nul(0) && nul(1) && nul(2) && !nul(3)) return std::string("UTF-32BE") + byNul;
  if (nul(0) && !nul(1) && nul(2) && !nul(3)) return std::string("UTF-16BE") + byNul;
  if (!nul(0) && nul(1) && nul(2) && nul(3)) return std::string("UTF-32LE") + byNul;
  if (!nul(0) && nul(1) && !nul(2) && nul(3)) return std::string("UTF-16LE") + byNul;
  return std::nullopt;
}

bool IsJsonDocument(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

void ReadJsonChanges(std::string_view document, const std::string& shownName,
                     const TextEncoding& encoding, std::vector<Change>& changes,
                     Refusals& refusals) {
  // The parser takes a NUL byte for the end of its input: the rest would go unread.
  if (const std::size_t nul = document.find('\0'); nul != std::string_view::npos) {
    refusals.Add(ExitStatus::badRequest, shownName + ": not JSON at " + PlaceIn(document, nul) +
                                             ": a NUL byte, which no JSON text holds");
    return;
  }
  ChangesReader reader(document, shownName, encoding, changes, refusals);
  const bool read = Json::sax_parse(document.begin(), document.end(), &reader);
  if (!read && !reader.Refused()) {
    refusals.Add(ExitStatus::badRequest, shownName + ": not JSON");
  }
}

}  // namespace vantorel
