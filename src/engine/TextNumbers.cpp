#include "engine/TextNumbers.h"

#include <cctype>
#include <cmath>

namespace kv {

std::string Mid(std::string_view s, size_t start, size_t len) {
    if (start < 1 || start > s.size()) return {};
    return std::string(s.substr(start - 1, len));
}

int RoundHalfEven(double value) {
    double whole = std::floor(value);
    double fraction = value - whole;
    if (fraction > 0.5) return static_cast<int>(whole) + 1;
    if (fraction < 0.5) return static_cast<int>(whole);
    return std::fmod(whole, 2.0) == 0.0 ? static_cast<int>(whole) : static_cast<int>(whole) + 1;
}

double LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.push_back(text[i++]);
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(c);
    }
    return digits ? std::stod(number) : 0.0;
}

std::string TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

}  // namespace kv
