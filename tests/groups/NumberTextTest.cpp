/*
 * Checks the number-to-text helpers with tables of cases looped under SCOPED_TRACE: Sround rounds
 * a number, or the leading number of a text, and shows it in scientific or decimal form, BoxNumber
 * reads the leading number of a text, and NumberText gives a general form.
 */
#include <gtest/gtest.h>

#include "groups/NumberText.h"

namespace kv::test {
namespace {

constexpr auto kDec = NumberForm::Decimal;
constexpr auto kSci = NumberForm::Scientific;

// Here prec counts digits after the decimal point of the plain value: 0.125 at 2 gives 0.12, and
// 9.99999999999999 at 8 rounds up to 10.
struct SroundCase {
    double x;
    int prec;
    const char* scientific;
    const char* decimal;
};

// The scientific form keeps at least two mantissa decimals and drops a zero exponent, so 1.5 shows
// as "1.50".
TEST(Sround, BothFormsOfEveryExample) {
    const SroundCase cases[] = {
        {0.234, 12, "2.34e-1", "0.234"},
        {0.012, 9, "1.20e-2", "0.012"},
        {1.5, 14, "1.50", "1.5"},
        {12345.678, 14, "1.2345678e4", "12345.678"},
        {-0.00012, 14, "-1.20e-4", "-0.00012"},
        {0, 14, "0.00", "0"},
        {9.99999999999999, 14, "9.99999999999999", "9.99999999999999"},
        {9.99999999999999, 8, "1.00e1", "10"},
        {0.5, 0, "0.00", "0"},
        {1.5, 0, "2.00", "2"},
        {2.5, 0, "2.00", "2"},  // halves to even
        {-150, 14, "-1.50e2", "-150"},
        {100, 9, "1.00e2", "100"},
        {-0.5, 9, "-5.00e-1", "-0.5"},
        {0.125, 2, "1.20e-1", "0.12"},  // the decimal value's half goes to even
        {1.005, 2, "1.00", "1"},        // 1.005 as written, not its binary neighbour
        {0.0000000004, 9, "0.00", "0"},
        {32767.99999988079, 8, "3.276799999988e4", "32767.99999988"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " prec " << c.prec);
        EXPECT_EQ(Sround(c.x, c.prec, kSci), c.scientific);
        EXPECT_EQ(Sround(c.x, c.prec, kDec), c.decimal);
    }
}

// Text with no leading number counts as zero, and "1e999" becomes the largest double.
TEST(Sround, TextsAreReadAsTheirLeadingNumber) {
    EXPECT_EQ(Sround("", 14, kSci), "0.00");
    EXPECT_EQ(Sround("", 14, kDec), "0");
    EXPECT_EQ(Sround("1.20e-2", 14, kDec), "0.012");
    EXPECT_EQ(Sround("0.012", 14, kSci), "1.20e-2");
    EXPECT_EQ(Sround("  -1.25E3 mV", 14, kDec), "-1250");
    EXPECT_EQ(Sround("abc", 14, kSci), "0.00");
    EXPECT_EQ(Sround("1e999", 14, kSci), "1.79769313486232e308");
}

// At precision 14, each shown text survives a trip to the other form and back unchanged.
TEST(Sround, SwitchingFormsRoundTrips) {
    for (const char* shown : {"1.20e-2", "2.34e-1", "-1.50e2", "1.2345678e4", "9.99999999999999",
                              "3.276799999988e4", "0.00"}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(Sround(Sround(shown, 14, kDec), 14, kSci), shown);
    }
    for (const char* shown : {"0.012", "-150", "32767.99999988", "0"}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(Sround(Sround(shown, 14, kSci), 14, kDec), shown);
    }
}

// An unfinished exponent is ignored ("3e+" is 3), a second dot ends the number, and an underflow
// reads as zero.
TEST(BoxNumber, LeadingNumberOrZero) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.25e-3", 1.25e-3}, {"  -7", -7},   {"+.5", 0.5}, {"12abc", 12}, {"3e", 3},
                 {"3e+", 3},           {"2E+2x", 200}, {"", 0},      {"-", 0},      {"e5", 0},
                 {"1.2.3", 1.2},       {"1e-999", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BoxNumber(c.text), c.value) << c.text;
}

// Fifteen significant digits, so 0.1 + 0.2 shows as "0.3". These cases use the exponent form from
// 1e15 up and below 1e-15.
TEST(NumberText, GeneralForm) {
    const struct {
        double x;
        const char* text;
    } cases[] = {{100, "100"},
                 {0.5, "0.5"},
                 {-0.25, "-0.25"},
                 {1.5, "1.5"},
                 {0, "0"},
                 {1e15, "1E+15"},
                 {1.5e-16, "1.5E-16"},
                 {123456789012345, "123456789012345"},
                 {0.1 + 0.2, "0.3"},
                 {1e-15, "0.000000000000001"},
                 {-2.5e20, "-2.5E+20"},
                 {2.0 / 3.0, "0.666666666666667"}};
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.x), c.text) << c.x;
}

}  // namespace
}  // namespace kv::test
