#pragma once
// The two conversions between a Real and its text: NumberText (writing, from the decimal digits
// of NumberDigitsOf) and ScanNumber (reading: the one scanner of the number syntax, behind
// ParseNumber), the reading of a typed answer, and the rounding of a read number into a Real.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/system_config.h"

namespace vantorel {

// The decimal digits of a finite Real: its 16 significant digits, correctly rounded from the
// exact binary value (halves to even), and the power of ten of the first of them; or (from
// ShortestDigitsOf) the fewest digits that read back to it.
struct NumberDigits {
  bool negative = false;          // never for zero
  std::array<char, 16> digits{};  // '0' to '9'; all '0' for zero
  int count = 0;                  // the digits up to the last that is not 0; 0 for zero
  int exponent = 0;               // the power of ten of digits[0]
};

// The digits of `value`; nothing for an infinity or NaN, which have none.
std::optional<NumberDigits> NumberDigitsOf(Real value);

// The fewest significant digits that read back to `value` (the nearest to it where several as
// few do), with the power of ten of the first; digits beyond `count` are '0'. Nothing for an
// infinity or NaN.
std::optional<NumberDigits> ShortestDigitsOf(Real value);

// The text of a Real as the file stores it: up to 16 significant digits, fixed notation from
// 0.1 to below 1E16, otherwise d.ddd with E, a sign and three exponent digits; no 0 before the
// point, no trailing zeros, "0" for either zero.
std::string NumberText(Real value);
// The same text, from the value's digits.
std::string NumberText(const NumberDigits& digits);

// The number at the start of a text, in the syntax the file's reader takes: a sign, digits with
// or without a point, and an exponent (E or D, a sign, digits); or & with H (hexadecimal), B
// (binary), O or Q (octal) or no letter (octal), and that base's digits, which make an unsigned
// 16-bit number taken as a 16-bit two's-complement value.
struct NumberScan {
  // The characters in that form, 0 where the text begins with none. An exponent letter without
  // digits after it is not one of them, although it makes the reader read the text as 0.
  std::size_t length = 0;
  // What the reader reads the text as: the value of those characters, correctly rounded; 0
  // where there are none, where an exponent letter without digits follows them and where they
  // are out of range. Wider than a Real: beyond the largest double it is an infinity.
  double value = 0;
  // Whether a digit before the exponent (of the & form: after & and its letter) is not 0.
  bool nonZero = false;
  // Beyond what the reader takes, which reads the number as 0: more than 18 digits before the
  // exponent (leading and trailing zeros count), a power of ten beyond 306 either way once the
  // point is moved behind the last digit, or more than 16 bits after &.
  bool outOfRange = false;
};
NumberScan ScanNumber(std::string_view text);

// The value ScanNumber reads at the start of `text`, 0 when it denotes none.
double ParseNumber(std::string_view text);

// The number a typed text reads as: leading blanks, tabs and line feeds skipped, then
// ParseNumber; 0 when it holds no number.
double NumberReading(std::string_view text);

// `value` rounded to the nearest Real; a magnitude beyond the largest Real throws
// Failure{overflow, location}.
Real StoreReal(double value, int location);

}  // namespace vantorel
