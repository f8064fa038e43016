#pragma once
// The two conversions between a Real and its text: NumberText (writing) and ParseNumber
// (reading), the reading of a typed answer, and the rounding of a read number into a Real.

#include <string>
#include <string_view>

#include "config/system_config.h"

namespace vantorel {

// The text of a Real as the file stores it: up to 16 significant digits, fixed notation from
// 0.1 to below 1E16, otherwise d.ddd with E, a sign and three exponent digits; no 0 before the
// point, no trailing zeros, "0" for either zero.
std::string NumberText(Real value);

// The number that the longest leading number of `text` denotes, 0 when it denotes none. The
// result is wider than a Real; a value too large even for a double is an infinity.
double ParseNumber(std::string_view text);

// The number a typed text reads as: leading blanks, tabs and line feeds skipped, then
// ParseNumber; 0 when it holds no number.
double NumberReading(std::string_view text);

// True when `text` is one or more decimal digits and nothing else.
bool AllDigits(std::string_view text);

// `value` rounded to the nearest Real; a magnitude beyond the largest Real throws
// Failure{overflow, location}.
Real StoreReal(double value, int location);

}  // namespace vantorel
