/*
 * Turns doubles into the texts the coefficient boxes show, and reads those texts back. Sround
 * passes x through toDecimal, which writes it with 15 significant digits as a digit string and
 * point position. roundToPlaces then cuts it to the wanted decimal places, and plainText or
 * scientificText writes it. NumberText uses the same Decimal without rounding. BoxNumber goes the
 * other way, from a box's leading number to a double.
 */
#include "groups/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/TextNumbers.h"

namespace kv {

namespace {

// Digits the logger's numbers are taken to before any rounding.
constexpr int kSignificantDigits = 15;
// Beyond this many digits the general text form switches to the exponent form.
constexpr int kPlainDigits = 15;

// A decimal number: 0.digits × 10^point, digits without leading or trailing zeros (empty: 0).
struct Decimal {
    bool negative = false;
    std::string digits;
    // Example: 0.0125 is digits "125" with point -1, and 150 is "15" with point 3.
    int point = 0;

    bool zero() const { return digits.empty(); }
};

void trimTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.zero()) d.negative = false;
}

// The value of x written with 15 significant digits, as the logger's numbers always were.
Decimal toDecimal(double x) {
    // NaN has no digits and reads as 0; infinities become the largest finite double, so to_chars
    // still yields digits.
    if (std::isnan(x)) return {};
    if (std::isinf(x))
        x = x > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    Decimal d;
    if (x == 0) return d;
    char buf[64];
    // Fourteen fraction digits in scientific form give 15 significant digits. 0.0125 writes
    // "1.25000000000000e-02", so point is -2 + 1 = -1 before the trailing zeros go.
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific,
                                   kSignificantDigits - 1);
    const std::string text(buf, res.ptr);  // "-d.dddddddddddddde+XX"
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.') d.digits.push_back(text[i]);
    }
    d.point = std::stoi(text.substr(e + 1)) + 1;
    trimTrailingZeros(d);
    return d;
}

// Rounds d to `places` digits after the decimal point, halves to the even neighbour.
void roundToPlaces(Decimal& d, int places) {
    if (d.zero()) return;
    // keep counts the digits that stay. For 0.0125 to 3 places it is -1 + 3 = 2. Below 0, the
    // value is under half a unit of the last place and becomes 0.
    const long keep = static_cast<long>(d.point) + places;
    if (keep >= static_cast<long>(d.digits.size())) return;
    if (keep < 0) {
        d = {};
        return;
    }
    const char next = d.digits[static_cast<size_t>(keep)];
    const bool moreAfter = static_cast<size_t>(keep) + 1 < d.digits.size();
    const bool lastOdd = keep > 0 && (d.digits[static_cast<size_t>(keep) - 1] - '0') % 2 == 1;
    // For 0.0125 the next digit is an exact half and the kept "2" is even, so the value stays
    // 0.012. With keep 0 no digit is kept, and an exact half goes to 0.
    const bool up = next > '5' || (next == '5' && (moreAfter || lastOdd));
    d.digits.resize(static_cast<size_t>(keep));
    // The carry runs left through nines. When all kept digits were 9, a leading 1 is added and the
    // point moves: 0.996 to 2 places becomes "1".
    if (up) {
        long i = keep - 1;
        for (; i >= 0; --i) {
            char& c = d.digits[static_cast<size_t>(i)];
            if (c != '9') {
                ++c;
                break;
            }
            c = '0';
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    trimTrailingZeros(d);
}

std::string plainText(const Decimal& d) {
    if (d.zero()) return "0";
    std::string out = d.negative ? "-" : "";
    const long size = static_cast<long>(d.digits.size());
    if (d.point <= 0) {
        out += "0";
    } else {
        out += d.digits.substr(0, static_cast<size_t>(std::min<long>(d.point, size)));
        if (d.point > size) out.append(static_cast<size_t>(d.point - size), '0');
    }
    if (d.point < size) {
        out += ".";
        // Zeros between the point and the first digit: "12" with point -1 gives "0.012".
        if (d.point < 0) out.append(static_cast<size_t>(-d.point), '0');
        out += d.digits.substr(static_cast<size_t>(std::max(d.point, 0)));
    }
    return out;
}

std::string scientificText(Decimal d, int prec) {
    if (d.zero()) return "0.00";
    const std::string sign = d.negative ? "-" : "";
    int e = d.point - 1;
    // With a positive exponent, the mantissa's fraction also holds the integer digits after the
    // first, so no kept place is lost. For example, 12345.678 to 3 places gives 7 fraction places,
    // "1.2345678e4".
    if (e > 0) prec += e;
    // The mantissa's fraction, rounded on its own (x was rounded already, so this rarely moves).
    Decimal fraction{false, d.digits.substr(1), 0};
    trimTrailingZeros(fraction);
    roundToPlaces(fraction, prec);
    char whole = d.digits[0];
    if (fraction.point > 0) {  // the fraction rounded up to 1
        fraction = {};
        if (whole == '9') {
            whole = '1';
            ++e;
        } else {
            ++whole;
        }
    }
    std::string fractionDigits;
    if (!fraction.zero()) {
        fractionDigits.assign(static_cast<size_t>(-fraction.point), '0');
        fractionDigits += fraction.digits;
    }
    while (fractionDigits.size() < 2) fractionDigits.push_back('0');
    // At least two fraction digits are written, so 0.012 becomes "1.20e-2" and 1.5 becomes "1.50".
    std::string out = sign + whole + "." + fractionDigits;
    if (e != 0) out += "e" + std::to_string(e);
    return out;
}

}  // namespace

double BoxNumber(std::string_view text) {
    const LeadingNumberScan scan = ScanLeadingNumber(text);
    if (!scan.hasDigits) return 0.0;
    const bool negative = scan.negative;
    std::string number = scan.mantissa;
    const size_t i = scan.end;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // An "e" or "e-" with no digits after it is ignored: "1.5e" reads 1.5, "2e-3" reads 0.002.
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exponent.push_back(text[j++]);
        const size_t first = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent.push_back(text[j++]);
        }
        if (j > first) number += exponent;
    }
    if (number.front() == '.') number.insert(number.begin(), '0');
    double value = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double: the largest one, which every limit refuses; too small: 0.
        const size_t e = number.find('e');
        const bool large = e != std::string::npos && number[e + 1] != '-';
        value = large ? std::numeric_limits<double>::max() : 0.0;
    }
    return negative ? -value : value;
}

// Rounding happens once, on the 15-digit decimal, so both forms show the same rounded value.
std::string Sround(double x, int prec, NumberForm form) {
    Decimal d = toDecimal(x);
    roundToPlaces(d, prec);
    return form == NumberForm::Decimal ? plainText(d) : scientificText(d, prec);
}

std::string Sround(std::string_view text, int prec, NumberForm form) {
    return Sround(BoxNumber(text), prec, form);
}

std::string NumberText(double x) {
    const Decimal d = toDecimal(x);
    if (d.zero()) return "0";
    const long size = static_cast<long>(d.digits.size());
    // Counts the digits the plain form would need. 1e15 is "1" with point 16, so 16 digits,
    // written "1E+15". 1.5e-16 needs 15 + 2 and is written "1.5E-16".
    const long plainDigits = d.point > 0 ? std::max<long>(d.point, size) : size - d.point;
    if (plainDigits <= kPlainDigits) return plainText(d);

    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (size > 1) out += "." + d.digits.substr(1);
    const int e = d.point - 1;
    std::string exponent = std::to_string(std::abs(e));
    if (exponent.size() < 2) exponent.insert(exponent.begin(), '0');
    out += std::string("E") + (e < 0 ? "-" : "+") + exponent;
    return out;
}

}  // namespace kv
