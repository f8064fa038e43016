#include "console/number_format.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "config/number_text.h"

namespace vantorel {

namespace {

constexpr int smallestShownExponent = -36;  // below it a value shows as zero, without a sign
constexpr int largestShiftedExponent = 40;  // above it the integer part overflows in any case

// The digits of a value split at its decimal point.
struct DecimalDigits {
  bool negative = false;
  std::string integer;
  std::string decimals;
};

// The digits of `number` (those NumberText writes) split at the point; nothing for a value far
// too large to fit, which takes the overflow form.
std::optional<DecimalDigits> AtThePoint(const NumberDigits& number) {
  if (number.exponent > largestShiftedExponent) return std::nullopt;
  if (number.exponent < smallestShownExponent) return DecimalDigits{};
  // The point stands after the digit of power 0, with zeros where the digits run out.
  std::string all(number.digits.data(), static_cast<std::size_t>(number.count));
  long pointAt = static_cast<long>(number.exponent) + 1;
  if (pointAt < 0) {
    all.insert(0, static_cast<std::size_t>(-pointAt), '0');
    pointAt = 0;
  }
  const auto integerLength = static_cast<std::size_t>(pointAt);
  if (integerLength > all.size()) all.resize(integerLength, '0');
  return DecimalDigits{number.negative, all.substr(0, integerLength), all.substr(integerLength)};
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
  const std::optional<NumberDigits> number = NumberDigitsOf(value);
  if (!number) return "%" + NumberText(value) + " ";
  const auto overflow = [&number] { return "%" + NumberText(*number) + " "; };

  std::optional<DecimalDigits> digits = AtThePoint(*number);
  if (!digits) return overflow();
  RoundToTwoDecimals(*digits);

  const std::string body =
      (digits->negative ? "-" : "") + (digits->integer.empty() ? "0" : digits->integer);
  if (body.size() > 2) return overflow();
  return std::string(2 - body.size(), ' ') + body + "." + digits->decimals;
}

}  // namespace vantorel
