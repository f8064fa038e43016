// ParseNumber over any text, and the store into a Real that follows it: a finite Real that is
// stored is written by NumberText as a text that reads back to the same Real. Where the number
// is in the syntax strtof reads too (digits, a point, an exponent with E and digits), the store
// rounds it once, as strtof does: the same Real, or overflow where strtof gives infinity.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/failure.h"
#include "config/number_text.h"

namespace {

// The characters of the number at the start of `text` where strtof reads them as the file's
// reader does: no & form, no D exponent, no exponent letter without digits after the number
// (which makes the reader read 0), and within the reader's limits.
bool InStrtofSyntax(std::string_view text, const vantorel::NumberScan& scan) {
  if (scan.length == 0 || scan.outOfRange || text.front() == '&') return false;
  const std::string_view number = text.substr(0, scan.length);
  if (number.find_first_of("Dd") != std::string_view::npos) return false;
  const char next = scan.length < text.size() ? text[scan.length] : '\0';
  return next != 'E' && next != 'e' && next != 'D' && next != 'd';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantorel::NumberScan scan = vantorel::ScanNumber(text);
  double value = vantorel::ParseNumber(text);
  if (std::isnan(value)) std::abort();  // no text denotes "not a number"
  if (value != scan.value) std::abort();
  const bool inStrtofSyntax = InStrtofSyntax(text, scan);
  const float nearest =
      inStrtofSyntax ? std::strtof(std::string(text.substr(0, scan.length)).c_str(), nullptr) : 0;
  vantorel::Real stored;
  try {
    stored = vantorel::StoreReal(value, 0);
  } catch (const vantorel::Failure& failure) {
    if (failure.code != vantorel::FailureCode::overflow || std::fabs(value) <= 3.4e38) {
      std::abort();
    }
    if (inStrtofSyntax && !std::isinf(nearest)) std::abort();
    return 0;
  }
  if (!std::isfinite(stored)) std::abort();
  if (inStrtofSyntax && stored != nearest) std::abort();
  std::string written = vantorel::NumberText(stored);
  if (vantorel::StoreReal(vantorel::ParseNumber(written), 0) != stored) std::abort();
  return 0;
}
