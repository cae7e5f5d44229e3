/*
 * Converts equation coefficients between millivolt doubles and the logger's ten hex digits, and
 * supplies the limits, display precision and milliamp factor used around them. Encoding checks the
 * encoder limit, scales by 2^fraction bits, rounds and keeps the low 40 bits. Decoding parses the
 * digits, sign-extends bit 39 and scales back. Every per-order table is reached through index,
 * which clamps the order.
 */
#include "groups/CoefficientCodec.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace kv {

namespace {

// Fraction bits of each order's fixed-point form.
constexpr std::array<int, kOrders> kFractionBits = {24, 24, 32, 40};
constexpr std::array<int, kOrders> kDecodePrecision = {8, 8, 10, 13};
// Width and sign bit of the 40-bit two's-complement form.
constexpr int64_t kFortyBits = int64_t{1} << 40;
constexpr int64_t kSignBit = int64_t{1} << 39;
// The milliamp view counts 200 mV of signal per mA.
constexpr double kMillivoltsPerMilliamp = 200.0;

// Each limit times its 2^fraction bits rounds to just under 2^39, so the value never reaches the
// sign bit: 127.9999999997 * 2^32 is about 2^39 - 1.3, which rounds to 2^39 - 1.
constexpr std::array<CoefficientLimit, kOrders> kEncoderLimits = {{
    {32767.9999999, "Range for the offset or 1st order are limited to +/- 32767.9999999 mV",
     "Ertry Error:"},
    {32767.9999999, "Range for the offset or 1st order are limited to +/- 32767.9999999 mV",
     "Ertry Error:"},
    {127.9999999997, "Range for the 2nd order is limited to +/- 127.9999999997 mV", "Ertry Error:"},
    {.4999999998, "Range for the 3rd order is limited to +/- .4999999998 mV", "Entry Error:"},
}};

constexpr std::array<CoefficientLimit, kOrders> kMillivoltEntryLimits = {{
    {32767.9999999, "Order 0 Range is limited to +/- 32767.9999999", "Entry Error:"},
    {32767.9999999, "Range for the 1st order is limited to +/- 32767.9999999 mV", "Entry Error:"},
    {127.9999999997, "Range for the 2nd order is limited to +/- 127.9999999997 mV", "Entry Error:"},
    {.4999999998, "Range for the 3rd order is limited to +/- .4999999998 mV", "Entry Error:"},
}};

// For orders 1 and 2, these are the millivolt limits times 200 and times 40000, the milliamp
// factors.
constexpr std::array<CoefficientLimit, kOrders> kMilliampEntryLimits = {{
    {32767.9999999, "Order 0 Range is limited to +/- 32767.9999999", "Entry Error:"},
    {6553599.99998, "Range for the 1st order is limited to +/- 6,553,599.99998 mA", "Entry Error:"},
    {5119999.999988, "Range for the 2nd order is limited to +/- 5119999.999988 mA", "Entry Error:"},
    {3999999.992, "Range for the 3rd order is limited to +/- 3,999,999.992 mA", "Entry Error:"},
}};

// An order outside 0..3 is clamped to the nearer end, so order 5 uses order 3's entries rather
// than reading past a table.
size_t index(int order) {
    return static_cast<size_t>(order < 0 ? 0 : order >= kOrders ? kOrders - 1 : order);
}

// -1 marks a character that is not a hex digit; both letter cases are accepted.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

const CoefficientLimit& EncoderLimit(int order) {
    return kEncoderLimits[index(order)];
}

const CoefficientLimit& EntryLimit(int order, bool milliampView) {
    return milliampView ? kMilliampEntryLimits[index(order)] : kMillivoltEntryLimits[index(order)];
}

std::optional<std::string> EncodeCoefficientDigits(double v, int order) {
    if (!(std::fabs(v) <= EncoderLimit(order).limit)) return std::nullopt;  // NaN fails too
    const double scaled = std::ldexp(v, kFractionBits[index(order)]);
    // nearbyint rounds halves to even in the default rounding mode.
    const auto n = static_cast<int64_t>(std::nearbyint(scaled));
    // -1.0 at order 0 is -2^24, and its low 40 bits are FFFF000000.
    const auto bits = static_cast<uint64_t>(n) & static_cast<uint64_t>(kFortyBits - 1);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits(kCoefficientDigits, '0');
    // Writes from the last digit backwards, four bits at a time, so the first digit holds bits 36
    // to 39.
    for (int i = kCoefficientDigits - 1, shift = 0; i >= 0; --i, shift += 4) {
        digits[static_cast<size_t>(i)] = kHex[(bits >> shift) & 0xF];
    }
    return digits;
}

std::optional<double> DecodeCoefficientDigits(std::string_view digits, int order) {
    if (digits.size() != kCoefficientDigits) return std::nullopt;
    int64_t n = 0;
    for (const char c : digits) {
        const int v = hexValue(c);
        if (v < 0) return std::nullopt;
        n = n * 16 + v;
    }
    // FFFF000000 reads as 2^40 - 2^24; subtracting 2^40 leaves -2^24, which is -1.0 at order 0.
    if (n & kSignBit) n -= kFortyBits;
    return std::ldexp(static_cast<double>(n), -kFractionBits[index(order)]);
}

int DecodePrecision(int order) {
    return kDecodePrecision[index(order)];
}

double MilliampFactor(int order) {
    // Order 0 gives 1, so the offset reads the same in both views; order 2 gives 40000.
    return std::pow(kMillivoltsPerMilliamp, order);
}

}  // namespace kv
