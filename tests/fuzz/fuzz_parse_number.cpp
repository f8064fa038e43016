// ParseNumber over any text, and the store into a Real that follows it: a finite Real that is
// stored is written by NumberText as a text that reads back to the same Real.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/failure.h"
#include "config/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = vantorel::ParseNumber(text);
  if (std::isnan(value)) std::abort();  // no text denotes "not a number"
  vantorel::Real stored;
  try {
    stored = vantorel::StoreReal(value, 0);
  } catch (const vantorel::Failure& failure) {
    if (failure.code != vantorel::FailureCode::overflow || std::fabs(value) <= 3.4e38) {
      std::abort();
    }
    return 0;
  }
  if (!std::isfinite(stored)) std::abort();
  std::string written = vantorel::NumberText(stored);
  if (vantorel::StoreReal(vantorel::ParseNumber(written), 0) != stored) std::abort();
  return 0;
}
