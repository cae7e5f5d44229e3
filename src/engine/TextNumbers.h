#pragma once

#include <string>
#include <string_view>

namespace kv {

// Small text and number routines that every area uses the same way.

// Characters `start` (1-based) to start+len-1 of `s`, fewer where `s` ends sooner.
std::string Mid(std::string_view s, size_t start, size_t len = std::string_view::npos);

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);

// A box's value: the leading decimal number of its text (blanks before it skipped), or 0.
double LeadingNumber(std::string_view text);

// The start of a number in a box's text: blanks skipped, an optional sign, then digits with at
// most one decimal point, up to the first other character. `end` is where the scan stopped.
struct LeadingNumberScan {
    bool negative = false;
    bool hasDigits = false;
    std::string mantissa;  // digits and point, without the sign
    size_t end = 0;
};
LeadingNumberScan ScanLeadingNumber(std::string_view text);

// The shortest decimal text of a number that reads back to exactly the same number ("0.1",
// "1e-14", "404.182"): what the files, the JSON and the history's hash write.
std::string ShortestNumber(double value);

// Flags as the debug texts write them.
std::string TrueFalse(bool flag);

}  // namespace kv
