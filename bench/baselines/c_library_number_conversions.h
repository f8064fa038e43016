#pragma once
// The number conversions as they were made through the C library (printf, strtod and strtof),
// kept for the benchmarks and the exhaustive comparison only: the writer's 16 digits from printf
// "%.15e", the reader's rounding by strtod with strtof's halfway correction, and the shortest
// digits from printf tries at 1 to 9 digits, as the program found them before Dragonbox. The
// texts are made from those digits by the program's own NumberText and ShortestNumberText.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_keys.h"
#include "config/number_text.h"

namespace vantorel::bench::clib {

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The 16 digits of NumberDigitsOf, from printf.
inline std::optional<NumberDigits> NumberDigitsOf(Real value) {
  NumberDigits number;
  number.digits.fill('0');
  if (value == 0) return number;
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!std::isfinite(magnitude)) return std::nullopt;
  char scientific[64];
  const int length = std::snprintf(scientific, sizeof scientific, "%.15e", magnitude);
  const char* const end =
      scientific + std::clamp(length, 0, static_cast<int>(sizeof scientific) - 1);
  std::array<char, 16> digits{};
  int count = 0;
  const char* p = scientific;
  for (; p < end && *p != 'e'; ++p) {
    if (IsDigit(*p) && count < 16) digits[static_cast<std::size_t>(count++)] = *p;
  }
  if (count != 16 || end - p < 3) return number;
  const bool negativeExponent = p[1] == '-';
  int exponent = 0;
  for (p += 2; p < end && IsDigit(*p); ++p) exponent = exponent * 10 + (*p - '0');
  number.negative = value < 0;
  number.digits = digits;
  number.count = 16;
  while (digits[static_cast<std::size_t>(number.count - 1)] == '0') --number.count;
  number.exponent = negativeExponent ? -exponent : exponent;
  return number;
}

// NumberText with the digits from printf.
inline std::string NumberText(Real value) {
  if (const std::optional<NumberDigits> digits = NumberDigitsOf(value)) {
    return vantorel::NumberText(*digits);
  }
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

constexpr double realLimit = 0x1.ffffffp127;

inline float Neighbour(float value, bool up) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return std::bit_cast<float>(up ? bits + 1 : bits - 1);
}

inline double Neighbour(double value, bool up) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return std::bit_cast<double>(up ? bits + 1 : bits - 1);
}

inline bool HalfwayBetweenReals(double value) {
  if (value >= realLimit) return value == realLimit;
  const float rounded = static_cast<float>(value);
  if (rounded == value) return false;
  const float other = Neighbour(rounded, rounded < value);
  return (static_cast<double>(rounded) + static_cast<double>(other)) / 2 == value;
}

inline double TowardNearestReal(double halfway, const char* decimal) {
  const float nearest = std::strtof(decimal, nullptr);
  return Neighbour(halfway, static_cast<double>(nearest) > halfway);
}

// ScanNumber with strtod and strtof; the & forms are the program's own.
inline NumberScan ScanNumber(std::string_view text) {
  if (!text.empty() && text.front() == '&') return vantorel::ScanNumber(text);

  NumberScan scan;
  std::size_t at = 0;
  const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
  bool negative = false;
  if (peek() == '+' || peek() == '-') negative = text[at++] == '-';

  constexpr std::size_t maxDigits = 18;
  char decimal[maxDigits + 8];
  std::size_t digits = 0;
  std::size_t fractionDigits = 0;
  const auto takeDigits = [&](bool fraction) {
    for (; IsDigit(peek()); ++at, ++digits) {
      if (digits < maxDigits) decimal[digits] = text[at];
      if (fraction) ++fractionDigits;
      scan.nonZero = scan.nonZero || text[at] != '0';
    }
  };
  takeDigits(false);
  if (peek() == '.') {
    ++at;
    takeDigits(true);
  }
  if (digits == 0) return {};
  scan.length = at;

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

  char* end = decimal + digits;
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, scale()).ptr;
  *end = '\0';
  double value = std::strtod(decimal, nullptr);
  if (value == 0) return scan;
  if (HalfwayBetweenReals(value)) value = TowardNearestReal(value, decimal);
  scan.value = negative ? -value : value;
  return scan;
}

// The fewest digits that read back, and of those the nearest, found by printf tries as the
// program found them before it took Dragonbox: the decimal of `precision` + 1 significant digits
// nearest to the value where it reads back (from_chars), or the one a unit above or below it in
// its last digit; the fewest such digits found by halving from 1 to 9.
inline std::optional<NumberDigits> ShortestCandidate(Real value, int precision) {
  const double magnitude = std::fabs(static_cast<double>(value));
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%.*e", precision, magnitude);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
  std::uint64_t digits = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const int exponent = std::atoi(p + 1) - precision;
  std::uint64_t smallest = 1;
  for (int i = 0; i < precision; ++i) smallest *= 10;
  const auto readsBack = [&](std::uint64_t candidate, int power) {
    char decimal[40];
    const int size = std::snprintf(decimal, sizeof decimal, "%llue%d",
                                   static_cast<unsigned long long>(candidate), power);
    float back = 0;
    const std::from_chars_result read = std::from_chars(decimal, decimal + size, back);
    return read.ec == std::errc() && back == std::fabs(value);
  };
  const auto digitsOf = [&](std::uint64_t candidate, int power) {
    NumberDigits number;
    number.digits.fill('0');
    char whole[24];
    const int count =
        std::snprintf(whole, sizeof whole, "%llu", static_cast<unsigned long long>(candidate));
    std::copy(whole, whole + count, number.digits.begin());
    number.negative = value < 0;
    number.count = count;
    while (number.digits[static_cast<std::size_t>(number.count - 1)] == '0') --number.count;
    number.exponent = power + count - 1;
    return number;
  };
  if (readsBack(digits, exponent)) return digitsOf(digits, exponent);
  if (digits + 1 < smallest * 10 && readsBack(digits + 1, exponent)) {
    return digitsOf(digits + 1, exponent);
  }
  if (digits > smallest) {
    if (readsBack(digits - 1, exponent)) return digitsOf(digits - 1, exponent);
  } else if (readsBack(smallest * 10 - 1, exponent - 1)) {
    return digitsOf(smallest * 10 - 1, exponent - 1);
  }
  return std::nullopt;
}

inline std::optional<NumberDigits> ShortestDigitsOf(Real value) {
  int fewest = 8;
  std::optional<NumberDigits> found = ShortestCandidate(value, fewest);
  int low = 0;
  while (low < fewest) {
    const int middle = (low + fewest) / 2;
    if (std::optional<NumberDigits> candidate = ShortestCandidate(value, middle)) {
      fewest = middle;
      found = candidate;
    } else {
      low = middle + 1;
    }
  }
  return found ? found : NumberDigitsOf(value);
}

// ShortestNumberText with the digits of those printf tries, laid out by the program's own.
inline std::string ShortestNumberText(Real value) {
  if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : NumberText(value);
  return vantorel::ShortestNumberText(ShortestDigitsOf(value).value_or(NumberDigits{}));
}

}  // namespace vantorel::bench::clib
