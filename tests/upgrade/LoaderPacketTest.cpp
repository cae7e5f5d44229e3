/*
 * Checks how Intel HEX records become loader packets, and how the loader's reply is read.
 * HexRecordToPacket gives a packet as hex text, PacketBytes turns that text into raw bytes,
 * PacketByteList gives the debug window's list, and FirstLoaderAnswer finds the first ACK or NAK
 * in received bytes. Each packet is the start bytes 07 0E, a count byte and then the data, and the
 * bytes after the start bytes sum to zero modulo 256.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "upgrade/HexImage.h"
#include "upgrade/LoaderPacket.h"

namespace kv::test {
namespace {

// Each int is narrowed to a char, so 0xBC is stored as a byte with that bit pattern.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

int sumOfBytes(std::string_view b) {
    int sum = 0;
    // Casting to uint8_t makes bytes of 0x80 and above add as positive values.
    for (char c : b) sum += static_cast<uint8_t>(c);
    return sum % 256;
}

TEST(LoaderPacket, EraseIsFiveBytes) {
    EXPECT_EQ(PacketBytes(kErasePacket), bytes({0x07, 0x0E, 0x01, 0x43, 0xBC}));
}

TEST(LoaderPacket, FirstRecordOfALoggerImage) {
    const std::string text = HexRecordToPacket(":040000000200363292");
    // Trace: 08+57+02+36+32+37 is 0x100, so the bytes after 070E sum to zero modulo 256; the count
    // 08 is 4 data bytes plus 4.
    EXPECT_EQ(text, "070E08570000000200363237");
    EXPECT_EQ(PacketBytes(text),
              bytes({0x07, 0x0E, 0x08, 0x57, 0x00, 0x00, 0x00, 0x02, 0x00, 0x36, 0x32, 0x37}));
}

TEST(LoaderPacket, SixteenDataBytesGiveCount14AndNPlus4Bytes) {
    const std::string record = ":10001000120024B280B290B2A0B2B012003001102F";
    const std::string packet = PacketBytes(HexRecordToPacket(record));
    // The count is 16 data bytes plus 4, which is 0x14; the size is 2 start bytes, the count byte,
    // 20 bytes and the checksum, 24 in all.
    EXPECT_EQ(static_cast<uint8_t>(packet[2]), 0x14);
    // start bytes, count, N bytes, checksum
    EXPECT_EQ(packet.size(), 0x14u + 4);
    EXPECT_EQ(sumOfBytes(packet.substr(2)), 0);
}

TEST(LoaderPacket, EndRecordBecomesOneZeroByte) {
    // An end record is sent as one zero byte, not as a framed packet.
    EXPECT_EQ(HexRecordToPacket(":00000001FF"), "0");
    EXPECT_EQ(PacketBytes("0"), std::string(1, '\0'));
    EXPECT_EQ(PacketBytes(""), "");
}

TEST(LoaderPacket, ByteListForTheDebugWindow) {
    // Bytes are hex without leading zeros, each followed by a space.
    EXPECT_EQ(PacketByteList(kErasePacket), "7 E 1 43 BC ");
    EXPECT_EQ(PacketByteList("0"), "0 ");
}

TEST(LoaderPacket, MalformedRecordsNeverReadOutOfBounds) {
    for (const char* record : {"", ":", ":FF", ":10000000", ":zz00000000", "garbage"}) {
        const std::string packet = HexRecordToPacket(record);
        // Even empty or broken input yields framed, even-length text, so PacketBytes can always
        // pair up its digits.
        EXPECT_TRUE(packet.starts_with("070E")) << record;
        EXPECT_EQ(packet.size() % 2, 0u) << record;
    }
}

struct AnswerCase {
    std::string bytes;
    LoaderAnswer answer;
};

TEST(LoaderPacket, OnlyTheFirstAckOrNakCounts) {
    const std::string noise(70, 'x');
    const AnswerCase cases[] = {
        {"", LoaderAnswer::None},
        {"\x06", LoaderAnswer::Ack},
        {"\x07", LoaderAnswer::Nak},
        {"ab\x07\x06", LoaderAnswer::Nak},
        {std::string("\0\x06\x07", 3), LoaderAnswer::Ack},
        {noise.substr(0, 65) + "\x06", LoaderAnswer::Ack},  // the 66th byte is looked at
        {noise.substr(0, 66) + "\x06", LoaderAnswer::None},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstLoaderAnswer(c.bytes), c.answer) << c.bytes.size();
}

// Every record of the sample images, sent as the program sends it, sums to zero after the
// start bytes: the loader's own test.
class SampleImage : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleImage, EveryPacketChecksumsToZero) {
    const auto file = std::filesystem::path(KV_TESTDATA) / "hex" / GetParam();
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " not present";
    std::ifstream in(file);
    std::string line;
    int records = 0;
    while (std::getline(in, line)) {
        // Drops the CR of CRLF files before the record is compared or parsed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kEndRecord) break;
        // The record's own checksum as the file has it.
        EXPECT_EQ(sumOfBytes(PacketBytes(line.substr(1))), 0) << line;
        const std::string packet = PacketBytes(HexRecordToPacket(line));
        const auto ll = static_cast<uint8_t>(PacketBytes(line.substr(1, 2))[0]);
        // The count byte is ll+4, and the packet adds 4 more bytes, so the size is ll+8.
        ASSERT_EQ(packet.size(), ll + 8u) << line;
        EXPECT_EQ(packet.substr(0, 2), "\x07\x0E");
        EXPECT_EQ(sumOfBytes(packet.substr(2)), 0) << line;
        ++records;
    }
    EXPECT_GT(records, 0);
    // And the whole file passes the image check, apart from its first record.
    EXPECT_TRUE(ReadHexImage(file.string()).usable()) << ReadHexImage(file.string()).problem;
}

// Each named image under KV_TESTDATA/hex runs the test once, and an image that is not there is
// skipped.
INSTANTIATE_TEST_SUITE_P(TestData, SampleImage,
                         ::testing::Values("aduc842_simple_asm_c51asm.hex",
                                           "aduc842_uart_shell_sdcc.hex",
                                           "aduc841_ds18b20_lcd_keil.hex"));

}  // namespace
}  // namespace kv::test
