// A script's value and key over any bytes: a text that is taken reads back to the same bytes
// from the KEY=VALUE form that --print=keys writes, in UTF-8 or in Latin-1 (through iconv); a
// number that is taken reads back from its shortest text; a key that is found has the name it
// was found by.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_keys.h"
#include "script/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const vantorel::TextEncoding utf8;
  static const vantorel::TextEncoding latin1("ISO-8859-1");
  const vantorel::TextEncoding& encoding = (data[0] & 1) != 0 ? utf8 : latin1;
  const std::string_view value(reinterpret_cast<const char*>(data) + 1, size - 1);

  const vantorel::TextValue text = vantorel::ReadScriptText(value, encoding);
  if (text.bytes.has_value() == !text.reason.empty()) std::abort();
  if (text.bytes) {
    if (text.bytes->size() > 254 || text.bytes->find('"') != std::string::npos) std::abort();
    const std::string written = vantorel::KeysText(*text.bytes, encoding);
    const vantorel::TextValue back = vantorel::ReadScriptText(written, encoding);
    if (!back.bytes || *back.bytes != *text.bytes) std::abort();
  }

  const vantorel::NumberValue number = vantorel::ReadScriptNumber(value);
  if (number.value) {
    const vantorel::NumberValue back =
        vantorel::ReadScriptNumber(vantorel::ShortestNumberText(*number.value));
    if (!back.value || *back.value != *number.value) std::abort();
  }

  // The nearest key of a long name costs the fuzzer more than it tells: keys are short.
  if (value.size() > 40) return 0;
  const vantorel::KeyLookup lookup = vantorel::FindKey(value);
  if (lookup.key && vantorel::KeyName(*lookup.key) != value) std::abort();
  if (!lookup.key && lookup.reason.empty()) std::abort();
  return 0;
}
