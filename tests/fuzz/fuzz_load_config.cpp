// The loader over any bytes: it either fills a record or throws Failure, and the file written
// from a record it fills reads back as exactly that file again. The stamp is left out: every
// save builds it anew, and it is written whole because nothing after it is read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vantorel::SystemConfig config;
  try {
    config = vantorel::LoadConfigFromBytes(bytes);
  } catch (const vantorel::Failure&) {
    return 0;
  }
  config.stampLine.clear();
  std::string written = vantorel::ConfigFileText(config);
  try {
    if (vantorel::ConfigFileText(vantorel::LoadConfigFromBytes(written)) != written) std::abort();
  } catch (const vantorel::Failure&) {
    std::abort();  // a file the program wrote that it cannot read
  }
  return 0;
}
