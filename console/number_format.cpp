#include "console/number_format.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "config/number_text.h"

namespace vantorel {

namespace {

constexpr int smallestShownExponent = -36;  // below it a value shows as zero, without a sign
constexpr int largestShiftedExponent = 40;  // above it the integer part overflows in any case

// The digits of a number text split at its decimal point, the exponent already applied.
struct DecimalDigits {
  bool negative = false;
  std::string integer;
  std::string decimals;
};

// Reads "[-]digits[.digits][E+ddd]" (or "E-ddd"). False for any other text, and for a value far too
// large to fit; both take the overflow form.
bool ReadDigits(std::string_view text, DecimalDigits& digits) {
  digits.negative = !text.empty() && text.front() == '-';
  if (digits.negative) text.remove_prefix(1);

  int exponent = 0;
  if (const std::size_t e = text.find('E'); e != std::string_view::npos) {
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    const char* end = exponentText.data() + exponentText.size();
    const auto [stop, error] = std::from_chars(exponentText.data(), end, exponent);
    if (exponentText.empty() || error != std::errc{} || stop != end) return false;
    if (exponent > largestShiftedExponent) return false;
    text = text.substr(0, e);
  }

  const std::size_t point = text.find('.');
  const std::string_view integer = text.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // Digits on at least one side of the point.
  if (integer.size() + decimals.size() == 0 || (!integer.empty() && !AllDigits(integer)) ||
      (!decimals.empty() && !AllDigits(decimals))) {
    return false;
  }

  if (exponent < smallestShownExponent) {
    digits = DecimalDigits{};
    return true;
  }
  // Move the point `exponent` places, adding zeros where the digits run out.
  std::string all = std::string(integer) + std::string(decimals);
  long pointAt = static_cast<long>(integer.size()) + exponent;
  if (pointAt < 0) {
    all.insert(0, static_cast<std::size_t>(-pointAt), '0');
    pointAt = 0;
  }
  const auto integerLength = static_cast<std::size_t>(pointAt);
  if (integerLength > all.size()) all.resize(integerLength, '0');
  digits.integer = all.substr(0, integerLength);
  digits.decimals = all.substr(integerLength);
  return true;
}

// Two decimals; only the first dropped digit decides, and a carry may add a leading "1".
void RoundToTwoDecimals(DecimalDigits& digits) {
  digits.decimals.resize(std::max<std::size_t>(digits.decimals.size(), 2), '0');
  const bool roundUp = digits.decimals.size() > 2 && digits.decimals[2] >= '5';
  std::string kept = digits.integer + digits.decimals.substr(0, 2);
  if (roundUp) {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  digits.integer = kept.substr(0, kept.size() - 2);
  digits.decimals = kept.substr(kept.size() - 2);
}

}  // namespace

std::string NumberItem(Real value) {
  const std::string text = NumberText(value);
  return (text.starts_with('-') ? text : " " + text) + " ";
}

std::string FixedText(Real value) {
  const std::string text = NumberText(value);
  const std::string overflow = "%" + text + " ";

  DecimalDigits digits;
  if (!ReadDigits(text, digits)) return overflow;
  RoundToTwoDecimals(digits);

  const std::string body =
      (digits.negative ? "-" : "") + (digits.integer.empty() ? "0" : digits.integer);
  if (body.size() > 2) return overflow;
  return std::string(2 - body.size(), ' ') + body + "." + digits.decimals;
}

}  // namespace vantorel
