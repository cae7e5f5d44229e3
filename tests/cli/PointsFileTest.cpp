/*
 * Tests ParsePoints, which reads text of "x,y" lines into points and reports the first line it
 * cannot read in its error text. A first line that is not numeric is taken as a header.
 */
#include <gtest/gtest.h>

#include "cli/CalibrationCommands.h"

namespace kv::cli {
namespace {

TEST(PointsFile, ReadsPointsSkipsTheHeaderAndBlankLines) {
    // This input mixes CRLF and LF endings, puts spaces around the numbers, and uses an exponent
    // (-2.5e2 reads as -250). The non-numeric first line is dropped as a header, and empty or
    // whitespace-only lines add no point, so five lines of data give three points.
    const PointsFile f = ParsePoints("reading,conc\r\n100, 5\r\n\r\n -2.5e2 ,-1\n  \n300,7");
    EXPECT_EQ(f.error, "");
    ASSERT_EQ(f.points.size(), 3u);
    EXPECT_EQ(f.points[0].x, 100);
    EXPECT_EQ(f.points[0].y, 5);
    EXPECT_EQ(f.points[1].x, -250);
    EXPECT_EQ(f.points[1].y, -1);
    EXPECT_EQ(f.points[2].x, 300);
}

TEST(PointsFile, ANumericFirstLineIsAPoint) {
    // Both lines parse as numbers, so neither is treated as a header.
    EXPECT_EQ(ParsePoints("1,2\n3,4\n").points.size(), 2u);
}

TEST(PointsFile, NamesTheFirstBadLine) {
    // Each text has one unreadable line after a readable one: a semicolon, a missing y, three
    // fields, "nan", or a word line after the header. The error must say which line.
    for (const char* text :
         {"1,2\n3;4\n", "1,2\n3,\n", "1,2\n3,4,5\n", "1,2\nnan,4\n", "h\n1,2\nx,y\n"}) {
        const PointsFile f = ParsePoints(text);
        EXPECT_NE(f.error, "") << text;
        EXPECT_NE(f.error.find("line "), std::string::npos) << text;
    }
    // Empty text yields no points; its error is not checked.
    EXPECT_TRUE(ParsePoints("").points.empty());
}

}  // namespace
}  // namespace kv::cli
