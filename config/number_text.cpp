#include "config/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <dragonbox/dragonbox.h>

#include "config/failure.h"

namespace vantorel {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of one digit in `base`, or -1 when `c` is no digit of that base.
int DigitValue(char c, int base) {
  int value = -1;
  if (IsDigit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < base ? value : -1;
}

// The & forms, `text` from its &: &H hexadecimal, &B binary, &O or &Q octal, and & directly
// followed by octal digits. The digits make an unsigned 16-bit number, taken as a 16-bit
// two's-complement value.
NumberScan ScanBasedNumber(std::string_view text) {
  int base = 8;
  std::size_t at = 1;
  if (at < text.size()) {
    switch (text[at]) {
      case 'H':
      case 'h':
        base = 16;
        ++at;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++at;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++at;
        break;
      default:  // the character after & is already the first digit
        break;
    }
  }
  NumberScan scan;
  const std::size_t first = at;
  std::uint32_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at], base);
    if (digit < 0) break;
    scan.nonZero = scan.nonZero || digit != 0;
    if (scan.outOfRange) continue;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    scan.outOfRange = value > 0xFFFF;
  }
  if (at == first) return {};
  scan.length = at;
  if (!scan.outOfRange) {
    scan.value =
        value >= 0x8000 ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
  }
  return scan;
}

// Halfway between the largest Real and 2^128: from here on the rounding to a Real overflows.
constexpr double realLimit = 0x1.ffffffp127;

// The neighbour of a non-negative finite value one step up or down: the next bit pattern, which
// for these values is the next representable number (from the largest Real up is infinity).
float Neighbour(float value, bool up) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return std::bit_cast<float>(up ? bits + 1 : bits - 1);
}

double Neighbour(double value, bool up) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return std::bit_cast<double>(up ? bits + 1 : bits - 1);
}

// Whether a positive double lies exactly halfway between two neighbouring Reals.
bool HalfwayBetweenReals(double value) {
  if (value >= realLimit) return value == realLimit;
  const float rounded = static_cast<float>(value);
  if (rounded == value) return false;
  const float other = Neighbour(rounded, rounded < value);
  return (static_cast<double>(rounded) + static_cast<double>(other)) / 2 == value;
}

// The decimal "digits e scale" rounded correctly to a T by the C library (round to nearest,
// halves to even: the program never changes the rounding mode; the text holds no decimal point,
// so no locale changes its reading). Beyond T's range the value is infinity, below it 0.
template <typename T>
T DecimalValue(const char* decimal) {
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(decimal, nullptr);
  } else {
    return std::strtod(decimal, nullptr);
  }
}

// The double nearest to the whole number `digits` (at most 18 of them) times 10^scale where that
// is one exact operation: a whole number up to 2^53 and a power of ten up to 10^22 are both
// doubles exactly, and the product or quotient of two doubles is rounded correctly. The case of
// nearly every number of the file (16 digits, a scale near 0); nullopt for the others.
std::optional<double> ExactDecimalValue(std::string_view digits, int scale) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (scale < -22 || scale > 22) return std::nullopt;
  std::uint64_t whole = 0;
  for (const char digit : digits) whole = whole * 10 + static_cast<std::uint64_t>(digit - '0');
  if (whole > std::uint64_t{1} << 53) return std::nullopt;
  const auto value = static_cast<double>(whole);
  return scale < 0 ? value / powers[-scale] : value * powers[scale];
}

// A decimal that has been rounded to a double halfway between two Reals may itself lie a little
// off that point. The double then moves one step toward the Real that the decimal is nearest to
// (rounded correctly, to 0 or infinity included), so that rounding it to a Real gives that Real
// and not the even neighbour.
double TowardNearestReal(double halfway, const char* decimal) {
  const float nearest = DecimalValue<float>(decimal);
  return Neighbour(halfway, static_cast<double>(nearest) > halfway);
}

// The digits and the power of ten of a magnitude in the scientific form of printf's %e,
// "d.dddde+XX" with up to 16 digits; those of zero where the text is not of that form.
NumberDigits ScientificDigits(std::string_view scientific, bool negative) {
  NumberDigits number;
  number.digits.fill('0');
  std::array<char, 16> digits = number.digits;
  int count = 0;
  const char* p = scientific.data();
  const char* const end = p + scientific.size();
  for (; p < end && *p != 'e'; ++p) {
    if (IsDigit(*p) && count < 16) digits[static_cast<std::size_t>(count++)] = *p;
  }
  if (count == 0 || end - p < 3) return number;
  const bool negativeExponent = p[1] == '-';
  int exponent = 0;
  for (p += 2; p < end && IsDigit(*p); ++p) exponent = exponent * 10 + (*p - '0');
  number.negative = negative;
  number.digits = digits;
  number.count = count;
  while (digits[static_cast<std::size_t>(number.count - 1)] == '0') --number.count;
  number.exponent = negativeExponent ? -exponent : exponent;
  return number;
}

}  // namespace

std::optional<NumberDigits> NumberDigitsOf(Real value) {
  if (value == 0) return ScientificDigits({}, false);
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!std::isfinite(magnitude)) return std::nullopt;
  // The C library rounds the exact binary value correctly, halves to even:
  // "d.ddddddddddddddde+XX", 16 significant digits. (to_chars with a precision would give the
  // same digits, but brings some 100 KB of tables into the program.)
  char scientific[32];
  const int length = std::snprintf(scientific, sizeof scientific, "%.15e", magnitude);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof scientific) return std::nullopt;
  return ScientificDigits({scientific, static_cast<std::size_t>(length)}, value < 0);
}

std::optional<NumberDigits> ShortestDigitsOf(Real value) {
  if (value == 0) return ScientificDigits({}, false);
  if (!std::isfinite(value)) return std::nullopt;
  // Dragonbox: of the decimals that read back to the value (round to nearest, halves to even),
  // those of the fewest digits, and of them the nearest, halves to the even digit. Made for a
  // float only, its tables are some 80 numbers of 64 bits.
  const auto decimal = jkj::dragonbox::to_decimal(value, jkj::dragonbox::policy::sign::ignore,
                                                  jkj::dragonbox::policy::trailing_zero::remove);
  NumberDigits number;
  number.digits.fill('0');
  char whole[16];
  const char* const end = std::to_chars(whole, whole + sizeof whole, decimal.significand).ptr;
  number.count = static_cast<int>(end - whole);
  std::copy(static_cast<const char*>(whole), end, number.digits.begin());
  number.negative = value < 0;
  number.exponent = decimal.exponent + number.count - 1;
  return number;
}

std::string NumberText(Real value) {
  if (const std::optional<NumberDigits> digits = NumberDigitsOf(value)) return NumberText(*digits);
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

std::string NumberText(const NumberDigits& number) {
  if (number.count == 0) return "0";
  const int exponent = number.exponent;
  const char* const digits = number.digits.data();
  char text[32];
  char* out = text;
  if (number.negative) *out++ = '-';
  const bool fixed = exponent >= -1 && exponent <= 15;
  const int before = fixed ? exponent + 1 : 1;  // digits before the point
  out = std::copy(digits, digits + before, out);
  if (number.count > before) {
    *out++ = '.';
    out = std::copy(digits + before, digits + number.count, out);
  }
  if (!fixed) {
    const int magnitude = std::abs(exponent);
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  }
  return std::string(text, out);
}

NumberScan ScanNumber(std::string_view text) {
  if (!text.empty() && text.front() == '&') return ScanBasedNumber(text);

  NumberScan scan;
  std::size_t at = 0;
  const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
  bool negative = false;
  if (peek() == '+' || peek() == '-') negative = text[at++] == '-';

  // The mantissa's digits without the point, then "e" and the scale: a whole number times a
  // power of ten, which is rounded once.
  constexpr std::size_t maxDigits = 18;
  char decimal[maxDigits + 8];
  std::size_t digits = 0;
  std::size_t fractionDigits = 0;
  const auto takeDigits = [&](bool fraction) {
    const std::size_t first = at;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
      if (digits < maxDigits) decimal[digits] = text[at];
      scan.nonZero = scan.nonZero || text[at] != '0';
    }
    if (fraction) fractionDigits += at - first;
  };
  takeDigits(false);
  if (peek() == '.') {
    ++at;
    takeDigits(true);
  }
  if (digits == 0) return {};
  scan.length = at;

  // The exponent's digits, as many as there are; beyond 9999 its size no longer matters.
  int exponent = 0;
  bool withoutDigits = false;
  const char letter = peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++at;
    bool negativeExponent = false;
    if (peek() == '+' || peek() == '-') negativeExponent = text[at++] == '-';
    withoutDigits = !IsDigit(peek());
    for (; IsDigit(peek()); ++at) exponent = std::min(exponent * 10 + (text[at] - '0'), 9999);
    if (!withoutDigits) scan.length = at;
    if (negativeExponent) exponent = -exponent;
  }
  const auto scale = [&] { return exponent - static_cast<int>(fractionDigits); };
  scan.outOfRange = digits > maxDigits || scale() < -306 || scale() > 306;
  if (scan.outOfRange || withoutDigits) return scan;

  // The text holds only digits, "e" and the scale. Beyond the largest double it reads as
  // infinity.
  char* end = decimal + digits;
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, scale()).ptr;
  *end = '\0';
  double value = ExactDecimalValue({decimal, digits}, scale()).value_or(0);
  if (value == 0) value = DecimalValue<double>(decimal);
  if (value == 0) return scan;
  if (HalfwayBetweenReals(value)) value = TowardNearestReal(value, decimal);
  scan.value = negative ? -value : value;
  return scan;
}

double ParseNumber(std::string_view text) {
  return ScanNumber(text).value;
}

double NumberReading(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0;
  return ParseNumber(text.substr(start));
}

Real StoreReal(double value, int location) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < realLimit)) throw Failure{FailureCode::overflow, location};
  constexpr Real largest = std::numeric_limits<Real>::max();
  if (magnitude > largest) return value < 0 ? -largest : largest;  // no cast from beyond the range
  const Real stored = static_cast<Real>(value);
  return stored == 0 ? Real{0} : stored;
}

}  // namespace vantorel
