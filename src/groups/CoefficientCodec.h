#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The logger keeps each coefficient of the interpretation equation as a 40-bit two's-complement
// fixed-point number, written as ten upper-case hex digits: N / 2^24 for orders 0 and 1,
// N / 2^32 for order 2, N / 2^40 for order 3. Values are always in millivolt terms here.

inline constexpr int kCoefficientDigits = 10;
inline constexpr int kOrders = 4;

// A limit on a coefficient, with the words the user is shown when it is exceeded.
struct CoefficientLimit {
    double limit;  // largest magnitude accepted (a value exactly at it is accepted)
    const char* message;
    const char* title;
};

// The limit tested inside the encoder, whoever calls it (typed entries, fitted equations,
// settings files). Its titles keep the misspelling the program has always shown.
const CoefficientLimit& EncoderLimit(int order);
// The limit tested when a value is typed into the order's box, in the view shown.
const CoefficientLimit& EntryLimit(int order, bool milliampView);

// The ten digits of v for the order, or nothing when v is beyond the encoder limit (or not a
// number). Rounds to the nearest step, halves to even.
std::optional<std::string> EncodeCoefficientDigits(double v, int order);
// The value of ten hex digits for the order, or nothing when they are not ten hex digits.
std::optional<double> DecodeCoefficientDigits(std::string_view digits, int order);

// Decimal places each order's stored value is shown with.
int DecodePrecision(int order);
// What the milliamp view multiplies an order's millivolt coefficient by: 200^order.
double MilliampFactor(int order);

}  // namespace kv
