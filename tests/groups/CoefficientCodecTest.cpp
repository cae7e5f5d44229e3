/*
 * Tests the text form of equation coefficients: ten hex digits holding a 40-bit two's-complement
 * fixed-point value. Its fraction width depends on the order: 24 bits for orders 0 and 1, 32 for
 * order 2 and 40 for order 3. Encoding rounds to the nearest step, with halves going to even, and
 * refuses values past each order's limit. Decoding accepts either letter case and refuses
 * malformed text. Entry limits are checked in both the millivolt and milliamp views, and a random
 * round trip confirms that encoding and decoding agree within half a step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "groups/CoefficientCodec.h"
#include "groups/NumberText.h"

namespace kv::test {
namespace {

// One row: the input value, its order, and the exact ten digits expected.
struct EncodeCase {
    double value;
    int order;
    const char* digits;
};

TEST(CoefficientCodec, EncodesTheStoredForm) {
    // Worked examples. 1.5 at order 1 is 1.5 × 2^24 = 0x1800000, padded to ten digits. -1 at order
    // 0 is -2^24, which in 40-bit two's complement is FFFF000000. 100 at order 2 is 100 × 2^32 =
    // 0x6400000000. 5.99999999 × 2^24 ≈ 100663295.8, which rounds up to 0x6000000.
    const EncodeCase cases[] = {
        {1.5, 1, "0001800000"},
        {-1, 0, "FFFF000000"},
        {0.25, 3, "4000000000"},
        {100, 2, "6400000000"},
        {0, 0, "0000000000"},
        {-0.00000001, 0, "0000000000"},
        {5.99999999, 0, "0006000000"},  // the rounding carries into the upper digits
        {32767.9999999, 0, "7FFFFFFFFE"},
        {-32767.9999999, 1, "8000000002"},
        {0.4999999998, 3, "7FFFFFFF24"},
        {-0.005, 2, "FFFEB851EC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " order " << c.order);
        const auto digits = EncodeCoefficientDigits(c.value, c.order);
        ASSERT_TRUE(digits.has_value());
        EXPECT_EQ(*digits, c.digits);
    }
}

// Since 2^24 = 16777216, each value is a whole number of order-0 steps plus a half. 2.5 rounds
// down to 2, 3.5 rounds up to 4, and -2.5 rounds to -2, written as FFFFFFFFFE.
TEST(CoefficientCodec, HalvesGoToTheEvenStep) {
    // 2.5 and 3.5 steps of order 0.
    EXPECT_EQ(EncodeCoefficientDigits(2.5 / 16777216.0, 0), "0000000002");
    EXPECT_EQ(EncodeCoefficientDigits(3.5 / 16777216.0, 0), "0000000004");
    EXPECT_EQ(EncodeCoefficientDigits(-2.5 / 16777216.0, 0), "FFFFFFFFFE");
}

// Each refused value leaves the encoder's result empty, and EncoderLimit(order) supplies the
// message and title shown for that order. Orders 0 and 1 share one message, and NaN is refused
// like an out-of-range value.
TEST(CoefficientCodec, EncoderLimitsRefuseWithTheirOwnWords) {
    struct Case {
        double value;
        int order;
        const char* message;
        const char* title;
    };
    const Case cases[] = {
        {0.4999999999, 3, "Range for the 3rd order is limited to +/- .4999999998 mV",
         "Entry Error:"},
        {-128, 2, "Range for the 2nd order is limited to +/- 127.9999999997 mV", "Ertry Error:"},
        {32768, 1, "Range for the offset or 1st order are limited to +/- 32767.9999999 mV",
         "Ertry Error:"},
        {-32768, 0, "Range for the offset or 1st order are limited to +/- 32767.9999999 mV",
         "Ertry Error:"},
        {NAN, 0, "Range for the offset or 1st order are limited to +/- 32767.9999999 mV",
         "Ertry Error:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_FALSE(EncodeCoefficientDigits(c.value, c.order).has_value());
        EXPECT_STREQ(EncoderLimit(c.order).message, c.message);
        EXPECT_STREQ(EncoderLimit(c.order).title, c.title);
    }
    // Exactly at the limit is accepted.
    EXPECT_TRUE(EncodeCoefficientDigits(127.9999999997, 2).has_value());
    EXPECT_TRUE(EncodeCoefficientDigits(-0.4999999998, 3).has_value());
}

// In the milliamp view, EntryLimit scales orders 1 to 3 by MilliampFactor, while order 0 keeps the
// same limit and message in both views. Every entry title is "Entry Error:".
TEST(CoefficientCodec, EntryLimitsOfBothViews) {
    struct Case {
        int order;
        bool milliamp;
        double limit;
        const char* message;
    };
    const Case cases[] = {
        {0, false, 32767.9999999, "Order 0 Range is limited to +/- 32767.9999999"},
        {0, true, 32767.9999999, "Order 0 Range is limited to +/- 32767.9999999"},
        {1, false, 32767.9999999, "Range for the 1st order is limited to +/- 32767.9999999 mV"},
        {1, true, 6553599.99998, "Range for the 1st order is limited to +/- 6,553,599.99998 mA"},
        {2, false, 127.9999999997, "Range for the 2nd order is limited to +/- 127.9999999997 mV"},
        {2, true, 5119999.999988, "Range for the 2nd order is limited to +/- 5119999.999988 mA"},
        {3, false, .4999999998, "Range for the 3rd order is limited to +/- .4999999998 mV"},
        {3, true, 3999999.992, "Range for the 3rd order is limited to +/- 3,999,999.992 mA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.order << (c.milliamp ? " mA" : " mV"));
        const CoefficientLimit& limit = EntryLimit(c.order, c.milliamp);
        EXPECT_EQ(limit.limit, c.limit);
        EXPECT_STREQ(limit.message, c.message);
        EXPECT_STREQ(limit.title, "Entry Error:");
    }
    // Every milliamp limit, brought back to millivolts, passes the encoder.
    for (int order = 1; order < kOrders; ++order) {
        // Dividing by MilliampFactor turns the limit back into millivolts. Both signs must encode,
        // so no milliamp limit goes past what the encoder accepts.
        const double mv = EntryLimit(order, true).limit / MilliampFactor(order);
        EXPECT_TRUE(EncodeCoefficientDigits(mv, order).has_value()) << order;
        EXPECT_TRUE(EncodeCoefficientDigits(-mv, order).has_value()) << order;
    }
}

TEST(CoefficientCodec, DecodesTheStoredForm) {
    EXPECT_EQ(DecodeCoefficientDigits("0001800000", 1), 1.5);
    EXPECT_EQ(DecodeCoefficientDigits("FFFF000000", 0), -1.0);
    EXPECT_EQ(DecodeCoefficientDigits("4000000000", 3), 0.25);
    EXPECT_EQ(DecodeCoefficientDigits("6400000000", 2), 100.0);
    // 8000000000 is -2^39, and dividing by 2^24 gives -32768, the most negative order-0 value.
    EXPECT_EQ(DecodeCoefficientDigits("8000000000", 0), -32768.0);
    EXPECT_EQ(DecodeCoefficientDigits("ffff000000", 0), -1.0);
    const auto top = DecodeCoefficientDigits("7FFFFFFFFE", 0);
    ASSERT_TRUE(top.has_value());
    // 7FFFFFFFFE / 2^24 is 32768 - 2^-23 ≈ 32767.999999881, which prints as 32767.99999988 at
    // order 0's display precision.
    EXPECT_EQ(Sround(*top, DecodePrecision(0), NumberForm::Decimal), "32767.99999988");
    // The refused forms are: empty, nine or eleven digits, a non-hex digit, an embedded space, and
    // a leading sign.
    for (const char* bad :
         {"", "000000000", "00000000000", "00000000G0", "0000 00000", "+000000000"}) {
        EXPECT_FALSE(DecodeCoefficientDigits(bad, 0).has_value()) << bad;
    }
}

TEST(CoefficientCodec, RoundTripIsWithinHalfAStep) {
    // A fixed seed draws the same 20000 values per order on every run, so any failure can be
    // reproduced.
    std::mt19937_64 random(20240203);
    const int fractionBits[] = {24, 24, 32, 40};
    for (int order = 0; order < kOrders; ++order) {
        const double limit = EncoderLimit(order).limit;
        // Half a step is 2^-(fraction bits + 1); for order 0 that is 2^-25.
        const double halfStep = std::ldexp(0.5, -fractionBits[order]);
        std::uniform_real_distribution<double> values(-limit, limit);
        for (int i = 0; i < 20000; ++i) {
            const double v = values(random);
            const auto digits = EncodeCoefficientDigits(v, order);
            ASSERT_TRUE(digits.has_value()) << v;
            const auto back = DecodeCoefficientDigits(*digits, order);
            ASSERT_TRUE(back.has_value());
            ASSERT_LE(std::fabs(*back - v), halfStep) << "order " << order << " value " << v;
        }
    }
}

}  // namespace
}  // namespace kv::test
