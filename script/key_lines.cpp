/*
 * Turns records into KEY=VALUE text and compares two records key by key. KeyLine makes the single
 * line that KeyLines collects for the keys in use and that DiffLines puts behind a sign;
 * JoinedLines makes one text of them. Lines come in the order in which the key walk visits the
 * keys.
 */
#include "script/key_lines.h"

#include "config/config_fields.h"
#include "config/number_text.h"

namespace vantorel {

namespace {

// The value of `key` as KEY=VALUE lines hold it.
std::string ValueText(const SystemConfig& config, const ConfigKey& key,
                      const TextEncoding& encoding) {
  if (HoldsNumber(*key.field)) return ShortestNumberText(NumberOf(config, key));
  return KeysText(TextOf(config, key), encoding);
}

}  // namespace

std::string KeyLine(const SystemConfig& config, const ConfigKey& key,
                    const TextEncoding& encoding) {
  return KeyName(key) + "=" + ValueText(config, key, encoding);
}

std::vector<std::string> KeyLines(const SystemConfig& config, const TextEncoding& encoding) {
  std::vector<std::string> lines;
  ForEachKeyInUse(config,
                  [&](const ConfigKey& key) { lines.push_back(KeyLine(config, key, encoding)); });
  return lines;
}

std::vector<std::string> DiffLines(const SystemConfig& old, const SystemConfig& next,
                                   bool withStamp, const TextEncoding& encoding) {
  std::vector<std::string> lines;
  ForEachKey([&](const ConfigKey& key) {
    // Skipped before any comparison, so records that differ in the stamp alone give an empty list,
    // which --diff reports as no difference.
    if (key.field->kind == FieldKind::stamp && !withStamp) return;
    const bool inOld = InUse(old, key);
    const bool inNext = InUse(next, key);
    // A setting in use on one side only gets one line: where a list grows from 2 entries to 3, the
    // third gives "+" lines alone.
    if (inOld && inNext && SameValue(old, next, key)) return;
    if (inOld) lines.push_back("-" + KeyLine(old, key, encoding));
    if (inNext) lines.push_back("+" + KeyLine(next, key, encoding));
  });
  return lines;
}

// The last line gets its line end too; an empty list gives an empty text.
std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace vantorel
