/*
 * Checks that each write command changes exactly the bytes that a later 16-byte GED read returns,
 * and that all other bytes in the block stay as they were. Each case starts from factory settings,
 * reads the block, sends its write lines (whose replies must include the "*"), then reads the
 * block again. The remaining tests decode the 50-byte setup reply, toggle the display flag bit,
 * set and run the clock, date a title change across midnight, and save and load the memory image.
 */
#include <gtest/gtest.h>

#include "SimTestUtil.h"

namespace kv::sim::test {
namespace {

// Every write command changes exactly the bytes that the matching read returns.
struct RoundTrip {
    std::string name;
    std::vector<std::string> writes;
    // Passed to readBlock, which prefixes it with "GED XA".
    std::string readAddress;  // five hex digits
    // Bytes from here up to offset + expected.size() must equal `expected`; all others must be
    // unchanged.
    std::size_t offset;       // first byte checked in the 16-byte block
    std::vector<int> expected;
};

// gtest prints the case by its name instead of a byte dump.
void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.name;
}

class WriteThenRead : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WriteThenRead, ReadReturnsWhatWasWritten) {
    const auto& c = GetParam();
    LoggerDriver d;
    // Factory settings give a known starting block, so "unchanged" compares against defined
    // values.
    d.logger.memory().loadFactorySettings();
    const std::vector<int> before = d.readBlock(c.readAddress);
    ASSERT_EQ(before.size(), 16u);
    for (const auto& w : c.writes) {
        const std::string reply = d.exchange(w);
        // The "*" just after the echo and CR shows that the logger accepted the write.
        ASSERT_GT(reply.size(), w.size() + 1) << w;
        ASSERT_EQ(reply[w.size() + 1], '*') << w;
    }
    const std::vector<int> after = d.readBlock(c.readAddress);
    ASSERT_EQ(after.size(), 16u);
    // Example: NosSampling has offset 8 and one expected byte, so byte 8 must read 0x7F and bytes
    // 0–7 and 9–15 must equal `before`.
    for (std::size_t i = 0; i < 16; ++i) {
        const bool checked = i >= c.offset && i < c.offset + c.expected.size();
        if (checked) {
            EXPECT_EQ(after[i], c.expected[i - c.offset]) << c.name << " byte " << i;
        } else {
            EXPECT_EQ(after[i], before[i]) << c.name << " byte " << i << " changed";
        }
    }
}

// The lambda uses each case's name as the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Commands, WriteThenRead,
    ::testing::Values(
        RoundTrip{
            "ScvOrder1Gain1Group3", {"SCV 25 0001800000"}, "6F268", 0, hexBytes("0001800000")},
        RoundTrip{
            "ScvGroup16Gain4Order0", {"SCV FC FFFF000000"}, "6F920", 0, hexBytes("FFFF000000")},
        RoundTrip{"ScvOrder3", {"SCV 03 4000000000"}, "6F158", 0, hexBytes("4000000000")},
        RoundTrip{"SttTitleGroup1",
                  {"STT 0 mg/l Amazon River Mud"},
                  "6FBD4",
                  0,
                  textBytes("Amazon River Mud")},
        RoundTrip{"SttShortTitleGroup10",
                  {"STT 9      Lake            "},
                  "6FD14",
                  0,
                  textBytes("Lake            ")},
        RoundTrip{"SttUnitsAndDate",
                  {"SDT 05/21/03", "STT 0 mg/l Amazon River Mud"},
                  "6FBE4",
                  0,
                  hexBytes("6D 67 2F 6C 20 05 21 03")},
        RoundTrip{"NosSampling", {"NOS 07F"}, "6FBE4", 8, hexBytes("7F")},
        RoundTrip{"NosSamplingGroup2", {"NOS 113"}, "6FB24", 8, hexBytes("13")},
        RoundTrip{"SgvThreeRangesReversed",
                  {"SGV 0 01 0A 64 00 R"},
                  "6FBE4",
                  9,
                  hexBytes("38 01 0A 64 00")},
        RoundTrip{
            "SgvFourRangesNormal", {"SGV 0 01 05 14 64"}, "6FBE4", 9, hexBytes("40 01 05 14 64")},
        RoundTrip{"SgvOneRange", {"SGV 0 01 00 00 00 R"}, "6FBE4", 9, hexBytes("18 01 00 00 00")},
        RoundTrip{"SovVoltage", {"SOV 3D"}, "00000", 3, hexBytes("3D")},
        RoundTrip{"SovOff", {"SOV FF"}, "00000", 3, hexBytes("FF")},
        RoundTrip{"WrmWarmUp", {"WRM 242"}, "00000", 13, hexBytes("F2")},
        RoundTrip{"BltAutoHigh", {"BLT 010"}, "00000", 14, hexBytes("0B")},
        RoundTrip{"BltManualLow", {"BLT 000L"}, "00000", 14, hexBytes("80")},
        RoundTrip{"BltAutoLow", {"BLT 120L"}, "00000", 14, hexBytes("F9")},
        RoundTrip{"TbwInterval", {"TBW 12:34:56"}, "00000", 8, hexBytes("12 34 56")},
        RoundTrip{"TbwLongest", {"TBW 99:59:59"}, "00000", 8, hexBytes("99 59 59")},
        RoundTrip{"RstDateDisplay", {"\rRST D"}, "00000", 2, hexBytes("00")},
        RoundTrip{"RstTitleDisplay", {"\rRST D", "\rRST T"}, "00000", 2, hexBytes("08")}),
    [](const auto& info) { return info.param.name; });

// Column 15 holds 32 hex digits, two per byte. SOV lands in byte 3 (columns 21–22) and TBW in
// bytes 8–10 as BCD, so 00:10:00 reads "001000".
TEST(SetupBlock, FiftyCharacterReplyCarriesTheBlockAtColumn16) {
    LoggerDriver d;
    const std::string reply = d.exchange("\rGED XA00000");
    ASSERT_EQ(reply.size(), 50u);
    EXPECT_EQ(reply.substr(15, 32), std::string(32, 'F'));  // unprogrammed
    d.exchange("SOV C2");
    d.exchange("TBW 00:10:00");
    const std::string after = d.exchange("\rGED XA00000");
    ASSERT_EQ(after.size(), 50u);
    EXPECT_EQ(after.substr(15 + 6, 2), "C2");
    EXPECT_EQ(after.substr(15 + 16, 6), "001000");
}

TEST(SetupBlock, DisplayFlagKeepsTheOtherBitsOfByte2) {
    LoggerDriver d;  // byte 2 unprogrammed: FF
    d.exchange("\rRST D");
    // RST D clears only bit 3 of byte 2 (FF to F7); RST T sets it again (back to FF).
    EXPECT_EQ(d.readBlock("00000")[2], 0xF7);
    d.exchange("\rRST T");
    EXPECT_EQ(d.readBlock("00000")[2], 0xFF);
}

TEST(Clock, TimeAndDateLinesSetTheLoggersClock) {
    LoggerDriver d;
    d.exchange("STM 09:05:07");
    d.exchange("SDT 02/03/24");
    EXPECT_EQ(d.logger.clock().text(d.now), "02/03/24 09:05:07");
    // 61 s after 09:05:07 the clock reads 09:06:08; the date is unchanged.
    d.advance(61000);
    EXPECT_EQ(d.logger.clock().text(d.now), "02/03/24 09:06:08");
    // A date typed with dots is taken as typed.
    d.exchange("SDT 05.21.03");
    EXPECT_EQ(d.logger.clock().text(d.now).substr(0, 8), "05/21/03");
}

// Five seconds after 12/31/99 23:59:58 is 01/01/00. Bytes 5–7 of the title-info block store that
// date as BCD month, day and year.
TEST(Clock, DateOfTitleChangeFollowsTheClockAcrossMidnight) {
    LoggerDriver d;
    d.exchange("SDT 12/31/99");
    d.exchange("STM 23:59:58");
    d.advance(5000);
    d.exchange("STT 0 mg/l Amazon River Mud");
    const auto block = d.readBlock("6FBE4");
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(block[5], 0x01);
    EXPECT_EQ(block[6], 0x01);
    EXPECT_EQ(block[7], 0x00);
}

// save then load copies the memory image. A file resized to 100 bytes makes load fail and leaves
// b's bytes as they were.
TEST(Memory, FileRoundTrip) {
    VirtualLogger a;
    a.memory().loadFactorySettings();
    a.memory().set(0x1234, 0x5A);
    const auto file = std::filesystem::temp_directory_path() / "kv_sim_memory_test.bin";
    ASSERT_TRUE(a.memory().save(file));
    VirtualLogger b;
    ASSERT_TRUE(b.memory().load(file));
    EXPECT_EQ(a.memory().bytes(), b.memory().bytes());
    std::filesystem::resize_file(file, 100);
    EXPECT_FALSE(b.memory().load(file));  // a wrong size is refused, memory kept
    EXPECT_EQ(a.memory().bytes(), b.memory().bytes());
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace kv::sim::test
