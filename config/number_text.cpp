#include "config/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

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

// The & forms: &H hexadecimal, &B binary, &O or &Q octal, and & directly followed by octal
// digits. The digits make an unsigned 16-bit number, taken as a 16-bit two's-complement value.
double ParseBasedNumber(std::string_view rest) {
  int base = 8;
  if (!rest.empty()) {
    switch (rest.front()) {
      case 'H':
      case 'h':
        base = 16;
        rest.remove_prefix(1);
        break;
      case 'B':
      case 'b':
        base = 2;
        rest.remove_prefix(1);
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        rest.remove_prefix(1);
        break;
      default:  // the character after & is already the first digit
        break;
    }
  }
  std::uint32_t value = 0;
  std::size_t count = 0;
  for (char c : rest) {
    const int digit = DigitValue(c, base);
    if (digit < 0) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF) return 0;
    ++count;
  }
  if (count == 0) return 0;
  return value >= 0x8000 ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
}

}  // namespace

std::string NumberText(Real value) {
  if (value == 0) return "0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                    std::chars_format::scientific, 15);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string text = std::signbit(value) ? "-" : "";
  if (!std::isfinite(value)) return text + std::string(scientific);

  // scientific is "d.ddddddddddddddde+XX": 16 significant digits, correctly rounded.
  std::string digits;
  digits += scientific[0];
  digits += scientific.substr(2, 15);
  const std::size_t e = scientific.find('e');
  int exponent = 0;
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);

  const auto trimmed = [](std::string whole, std::string fraction) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? whole : whole + "." + fraction;
  };
  if (exponent >= -1 && exponent <= 15) {
    const std::size_t before = static_cast<std::size_t>(exponent + 1);
    return text + trimmed(digits.substr(0, before), digits.substr(before));
  }
  const int magnitude = std::abs(exponent);
  text += trimmed(digits.substr(0, 1), digits.substr(1));
  text += exponent < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + magnitude / 100);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

double ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '&') return ParseBasedNumber(text.substr(1));

  std::size_t at = 0;
  const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
  bool negative = false;
  if (peek() == '+' || peek() == '-') negative = text[at++] == '-';

  std::string mantissa;  // every digit before the exponent, the point left out
  std::size_t fractionDigits = 0;
  while (IsDigit(peek())) mantissa += text[at++];
  if (peek() == '.') {
    ++at;
    while (IsDigit(peek())) {
      mantissa += text[at++];
      ++fractionDigits;
    }
  }
  if (mantissa.empty() || mantissa.size() > 18) return 0;

  long exponent = 0;
  const char letter = peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++at;
    bool negativeExponent = false;
    if (peek() == '+' || peek() == '-') negativeExponent = text[at++] == '-';
    if (!IsDigit(peek())) return 0;
    while (IsDigit(peek())) {
      exponent = exponent * 10 + (text[at++] - '0');
      if (exponent > 324) return 0;
    }
    if (negativeExponent) exponent = -exponent;
  }
  const long scale = exponent - static_cast<long>(fractionDigits);
  if (scale < -306 || scale > 306) return 0;

  // The mantissa as a whole number times ten to the scale, rounded once by from_chars.
  const std::string decimal = mantissa + "e" + std::to_string(scale);
  double value = 0;
  const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  if (value == 0) return 0;
  return negative ? -value : value;
}

Real StoreReal(double value, int location) {
  // Halfway between the largest Real and 2^128: from here on the rounding leaves the range.
  constexpr double limit = 0x1.ffffffp127;
  if (!(std::fabs(value) < limit)) throw Failure{FailureCode::overflow, location};
  const Real stored = static_cast<Real>(value);
  return stored == 0 ? Real{0} : stored;
}

}  // namespace vantorel
