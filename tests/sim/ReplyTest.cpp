/*
 * Checks the bytes a virtual logger returns for typed lines, using LoggerDriver to send one
 * character per 10 ms tick and collect everything sent back. The checks cover reply lengths for
 * each command, the columns of the identification text, four-column version padding, CR handling
 * on empty lines, the timing of echo and reply, and how firmware 1.07 replies.
 */
#include <gtest/gtest.h>

#include "SimTestUtil.h"

namespace kv::sim::test {
namespace {

// What the program receives for a line typed one character at a time: the echo, the CR
// echo, "*" and the reply, in the lengths the program waits for.
struct LengthCase {
    std::string line;
    std::size_t expected;
};

class ReplyLength : public ::testing::TestWithParam<LengthCase> {};

// Every accepted line comes back as its own echo, then CR, then "*"; the length check covers the
// rest of the reply.
TEST_P(ReplyLength, EchoAcceptanceAndReplyHaveTheExpectedLength) {
    LoggerDriver d;
    const auto& c = GetParam();
    // Long enough for the longest reply at 9600 baud, shorter than the first CAL reading.
    const std::string reply = d.exchange(c.line, 150);
    EXPECT_EQ(reply.size(), c.expected) << reply;
    // Guarantees that the two indexes below fall inside the reply.
    ASSERT_GT(reply.size(), c.line.size() + 1);
    EXPECT_EQ(reply.substr(0, c.line.size()), c.line);
    EXPECT_EQ(reply[c.line.size()], '\r');
    EXPECT_EQ(reply[c.line.size() + 1], '*');
}

// Most lengths are the echo plus CR, "*" and LF; for example, "NOS 07F" gives 7 + 3 = 10, and
// "CSD" gives 3 + 3 = 6.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplyLength,
    ::testing::Values(LengthCase{"\rRST", 71}, LengthCase{"\rGED XA00000", 50},
                      LengthCase{"GED XA6FBD4", 49}, LengthCase{"GED XA6F920", 49},
                      LengthCase{"SCV 25 0001800000", 20},
                      LengthCase{"STT 0 mg/l Amazon River Mud", 30}, LengthCase{"NOS 07F", 10},
                      LengthCase{"SGV 0 01 0A 64 00 R", 22}, LengthCase{"\rRST T", 9},
                      LengthCase{"\rRST D", 9}, LengthCase{"TBW 00:10:00", 15},
                      LengthCase{"BLT 120L", 11}, LengthCase{"SOV C2", 9},
                      LengthCase{"WRM 050", 10}, LengthCase{"STM 09:05:07", 15},
                      LengthCase{"SDT 02/03/24", 15}, LengthCase{"CSD", 6}, LengthCase{"DLD ", 7},
                      LengthCase{"DLD S", 8}, LengthCase{"DLD F", 8}, LengthCase{"CAL 7F8", 10}));

// Runs once for each prefix setting; the text begins at offset 7, and only the manufacturer text
// at its start depends on the prefix.
TEST(Identification, TextSitsAtTheColumnsTheProgramReads) {
    for (int prefix : {1, 2}) {
        LoggerConfig config;
        config.prefix = prefix;
        config.firmware = "3.09";
        config.serial = "S/N 2912345";
        LoggerDriver d(config);
        const std::string reply = d.exchange("\rRST");
        ASSERT_EQ(reply.size(), 71u);
        const std::string text = reply.substr(7);  // after CR "RST" CR "*" LF
        EXPECT_EQ(text.substr(0, 35), prefix == 1 ? "Varsko Designs, Inc.; Firmware Ver."
                                                  : "Quendal Instruments ; Firmware Ver.");
        EXPECT_EQ(text.substr(31, 9), "Ver. 3.09");     // positions 32 to 40
        EXPECT_EQ(text.substr(52, 11), "S/N 2912345");  // position 53 on
    }
}

// Pads a short numeric version with zeros to four columns ("3.1" becomes "3.10", "3" becomes
// "3.00") and leaves "x" as it is.
TEST(Identification, VersionAlwaysTakesFourColumns) {
    EXPECT_EQ(VirtualLogger::versionText("3.16"), "3.16");
    EXPECT_EQ(VirtualLogger::versionText("3.1"), "3.10");
    EXPECT_EQ(VirtualLogger::versionText("3"), "3.00");
    EXPECT_EQ(VirtualLogger::versionText("x"), "x");
    LoggerConfig config;
    config.firmware = "1.1";
    LoggerDriver d(config);
    const std::string reply = d.exchange("\rRST");
    ASSERT_EQ(reply.size(), 71u);
    // Offset 7 + 36 skips the reply's leading bytes and "…Ver. " to reach the four version
    // columns.
    EXPECT_EQ(reply.substr(7 + 36, 4), "1.10");
}

TEST(Identification, LeadingCrIsEchoedAloneAndCrOnEmptyLineIsNotAccepted) {
    LoggerDriver d;
    // An empty line echoes only its CR; a line made of just a CR echoes two CRs and gets no "*".
    EXPECT_EQ(d.exchange(""), "\r");
    EXPECT_EQ(d.exchange("\r"), "\r\r");
}

TEST(Timing, EchoIsImmediateAndReplyFollowsTheCr) {
    LoggerDriver d;
    d.send("R");
    d.advance(2);
    EXPECT_EQ(d.received, "R");
    d.received.clear();
    d.send("ST");
    d.advance(10);
    EXPECT_EQ(d.received, "ST");
    d.received.clear();
    d.send("\r");
    d.advance(5);  // echo and "*" at once, the text still on its way at 9600 baud
    // At 9600 baud, about one character leaves per millisecond, so 5 ms delivers far less than the
    // full reply.
    EXPECT_LT(d.received.size(), 20u);
    EXPECT_EQ(d.received.substr(0, 2), "\r*");
    d.advance(100);
    // 67 = the 71-byte reply minus the 4-byte echo of CR "RST", which was never typed here or was
    // cleared.
    EXPECT_EQ(d.received.size(), 67u);
}

// Firmware 1.07 echoes GED with a CR and no "*", ends the DLD confirmation with CR LF and no "*",
// and still identifies with 71 bytes.
TEST(OldFirmware, ReadsNoMemoryAndConfirmsDownloadWithoutAsterisk) {
    LoggerConfig config;
    config.firmware = "1.07";
    LoggerDriver d(config);
    EXPECT_EQ(d.exchange("\rGED XA00000"), "\rGED XA00000\r");
    EXPECT_EQ(d.exchange("DLD "), "DLD \r\n");
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

}  // namespace
}  // namespace kv::sim::test
