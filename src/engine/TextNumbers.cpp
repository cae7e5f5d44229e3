/*
 * Text slicing, rounding, and parsing and formatting of numbers shared by the areas. Mid counts
 * positions from 1, LeadingNumber builds its value from ScanLeadingNumber's sign and mantissa, and
 * ShortestNumber formats with std::to_chars.
 */
#include "engine/TextNumbers.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kv {

std::string Mid(std::string_view s, size_t start, size_t len) {
    // A start of 0 or past the end gives an empty text; substr itself cuts `len` to what remains,
    // so Mid("abcdef", 5, 4) is "ef".
    if (start < 1 || start > s.size()) return {};
    return std::string(s.substr(start - 1, len));
}

int RoundHalfEven(double value) {
    double whole = std::floor(value);
    double fraction = value - whole;
    if (fraction > 0.5) return static_cast<int>(whole) + 1;
    if (fraction < 0.5) return static_cast<int>(whole);
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3,
    // fraction 0.5) gives -2, because fmod keeps the sign and returns -1 for an odd negative
    // whole.
    return std::fmod(whole, 2.0) == 0.0 ? static_cast<int>(whole) : static_cast<int>(whole) + 1;
}

LeadingNumberScan ScanLeadingNumber(std::string_view text) {
    LeadingNumberScan scan;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // The sign is kept apart from the mantissa; a lone sign followed by no digit leaves hasDigits
    // false.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) scan.negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            scan.hasDigits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        // Only digits and the first point reach the mantissa; a second point ends the scan, so
        // "1.2.3" gives "1.2" with end 3.
        scan.mantissa.push_back(c);
    }
    scan.end = i;
    return scan;
}

double LeadingNumber(std::string_view text) {
    const LeadingNumberScan scan = ScanLeadingNumber(text);
    // Texts such as "." or "-" hold no digit, so std::stod, which throws on them, is never called;
    // " -12.5kg" gives -12.5.
    if (!scan.hasDigits) return 0.0;
    const double value = std::stod(scan.mantissa);
    return scan.negative ? -value : value;
}

std::string ShortestNumber(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    // A failed conversion gives an empty text.
    if (ec != std::errc{}) return {};
    return std::string(text, end);
}

std::string TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

}  // namespace kv
