#pragma once

#include <string>
#include <string_view>

namespace kv {

// How coefficient texts are written: the "Dec." / "S.N." choice below the coefficient boxes.
enum class NumberForm { Decimal, Scientific };

// A coefficient box's value: its leading number (optional sign, digits with an optional decimal
// point, an optional exponent "e"/"E" with an optional sign and digits), or 0 when the text does
// not begin with one. Blanks before the number are skipped.
double BoxNumber(std::string_view text);

// The text every coefficient box shows: x rounded to `prec` decimal places (halves to even on
// the decimal value of x taken to 15 significant digits) and written in `form`.
//   Decimal:    plain notation, no trailing zeros, "0" before the point below 1 ("0.012").
//   Scientific: one digit, at least two fraction digits, "e" and the exponent when it is not 0
//               ("1.20e-2", "1.50", "1.2345678e4"); a value that rounds to 0 is "0.00".
std::string Sround(double x, int prec, NumberForm form);
// The same for a box's text, read as BoxNumber reads it (an empty text counts as 0).
std::string Sround(std::string_view text, int prec, NumberForm form);

// The general text form of a number, used where a number is joined into a text without
// Sround: at most 15 significant digits, no trailing zeros, "0" before the point below 1, and
// the exponent form ("1E+15", "1.5E-16") when the plain form would need more than 15 digits.
std::string NumberText(double x);

}  // namespace kv
