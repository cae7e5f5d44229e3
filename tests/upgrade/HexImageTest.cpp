/*
 * Checks the Intel HEX reader that vets a firmware image before it is sent. It covers the test for
 * a logger image's first record, the acceptance of good images whatever their line ends, and the
 * refusal of bad ones with a message naming the line and the fault. makeRecord and image build
 * inputs that each differ from a good image in one way. A fixture writes real files to a temporary
 * folder to test reading from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "upgrade/HexImage.h"

namespace kv::test {
namespace {

const std::string kFirst = ":040000000200363292";
const std::string kData = ":10001000120024B280B290B2A0B2B012003001102F";
const std::string kEnd = ":00000001FF";

// A record with a correct checksum: `count` bytes of `fill` at `address`.
std::string makeRecord(int count, int address, int type, int fill = 0x01) {
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", count, address, type);
    std::string text = head;
    // The checksum covers the count, both address bytes, the type and every data byte, and the
    // outer % 256 writes a zero low byte as 00. For makeRecord(2, 0x20, 0), the sum is 2 + 0 + 32
    // + 0 + 1 + 1 = 36, so the checksum is (256 - 36) % 256 = 220, written DC, giving
    // :020020000101DC.
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    for (int i = 0; i < count; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", fill);
        text += byte;
        sum += fill;
    }
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", (256 - sum % 256) % 256);
    return text + cs;
}

// Every line, the last included, gets the line end, so an empty string in the list becomes a blank
// line.
std::string image(std::initializer_list<std::string> lines, const char* eol = "\r\n") {
    std::string text;
    for (const auto& l : lines) text += l + eol;
    return text;
}

TEST(HexImage, FirstRecordTest) {
    EXPECT_TRUE(IsLoggerImageStart(kFirst));
    EXPECT_TRUE(IsLoggerImageStart(kFirst + " "));
    EXPECT_FALSE(IsLoggerImageStart(":0400000002002132A7"));
    // One character short of the full first record: 18 of its 19 characters.
    EXPECT_FALSE(IsLoggerImageStart(kFirst.substr(0, 18)));
    EXPECT_FALSE(IsLoggerImageStart(""));
}

TEST(HexImage, GoodImageKeepsItsRecordsInOrderWhateverItsLineEnds) {
    // The same three records come back whether lines end in CRLF, LF, CR alone or CR CR LF.
    for (const char* eol : {"\r\n", "\n", "\r", "\r\r\n"}) {
        const HexImage img = CheckHexImage(image({kFirst, kData, kEnd}, eol));
        ASSERT_TRUE(img.usable()) << img.problem;
        EXPECT_EQ(img.firstLine, kFirst);
        EXPECT_EQ(img.records, (std::vector<std::string>{kFirst, kData, kEnd}));
        EXPECT_EQ(img.dataRecords(), 2);
    }
}

TEST(HexImage, TrailingBlanksAndLinesAfterTheEndAreNotSent) {
    // Blanks after a record are dropped, and everything after the end record, here a word and an
    // empty line, is ignored.
    const HexImage img =
        CheckHexImage(image({kFirst + " ", kData + "\t", kEnd + " ", "anything", ""}));
    ASSERT_TRUE(img.usable()) << img.problem;
    EXPECT_EQ(img.records, (std::vector<std::string>{kFirst, kData, kEnd}));
}

TEST(HexImage, RecordsThatTouchButDoNotOverlapAreTaken) {
    // 16 bytes at 0010..001F, then 2 bytes at 0020 and 2 at 000E: neighbours, no overlap.
    const HexImage img =
        CheckHexImage(image({kFirst, kData, makeRecord(2, 0x20, 0), makeRecord(2, 0x0E, 0), kEnd}));
    EXPECT_TRUE(img.usable()) << img.problem;
}

struct BadImage {
    const char* name;
    std::string text;
    const char* says;  // part of the message
};

TEST(HexImage, BadImagesAreRefusedWithAClearMessage) {
    std::string binary = kFirst + "\r\n";
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    // kData.substr(0, 31) keeps the colon and 30 digits, an even count but fewer than the byte
    // count asks for, while substr(0, 42) leaves 41 digits, an odd count. makeRecord(2, 0xFFFF, 0)
    // puts its second byte at 0x10000, and makeRecord(2, 0x1F, 0) rewrites 001F, the last byte
    // kData wrote.
    const BadImage cases[] = {
        {"empty", "", "The file is empty."},
        {"blank lines only", "\r\n\r\n", "The file is empty."},
        {"binary", binary, "Line 2: not an Intel HEX record"},
        {"stray character", image({kFirst, kData.substr(0, 20) + "G" + kData.substr(21), kEnd}),
         "Line 2: a character that is not a hex digit."},
        {"no colon", image({kFirst, kData.substr(1), kEnd}), "Line 2: not an Intel HEX record"},
        {"empty line inside", image({kFirst, "", kEnd}), "Line 2: an empty line"},
        {"truncated line", image({kFirst, kData.substr(0, 31), kEnd}),
         "Line 2: the byte count does not match"},
        {"odd digit count", image({kFirst, kData.substr(0, 42), kEnd}),
         "Line 2: an odd number of hex digits."},
        {"shorter than a record", image({kFirst, ":000000", kEnd}),
         "Line 2: the record is cut short."},
        {"bad checksum", image({kFirst, ":10001000120024B280B290B2A0B2B012003001102E", kEnd}),
         "Line 2: bad checksum."},
        {"bad first checksum", image({":040000000200363293", kEnd}), "Line 1: bad checksum."},
        {"extended address record", image({kFirst, makeRecord(2, 0, 4), kEnd}),
         "Line 2: record type 04 cannot be sent"},
        {"beyond the address range", image({kFirst, makeRecord(2, 0xFFFF, 0), kEnd}),
         "Line 2: data beyond the loader's address range"},
        {"more than 251 data bytes", image({kFirst, makeRecord(252, 0x100, 0), kEnd}),
         "Line 2: more than 251 data bytes in one record."},
        {"end record with data", image({kFirst, ":01000001AA54"}), "Line 2: an end record"},
        {"end record alone", image({kEnd}), "no data records"},
        // A file cut at a line boundary looks like a whole image but for its end record.
        {"no end record", image({kFirst, kData}),
         "After line 2: the image has no end record: the file may be cut short."},
        {"no end record, blank lines after", image({kFirst, kData, "", ""}),
         "After line 2: the image has no end record"},
        {"no end record, CR only", image({kFirst, kData}, "\r"), "has no end record"},
        {"overlapping records", image({kFirst, kData, makeRecord(2, 0x1F, 0), kEnd}),
         "Line 3: data at an address an earlier record already wrote"},
        {"the same record twice", image({kFirst, kData, kData, kEnd}),
         "Line 3: data at an address an earlier record already wrote"},
        {"overlapping the first record", image({kFirst, makeRecord(1, 0x03, 0), kEnd}),
         "Line 2: data at an address"},
        {"empty line inside, CR only", image({kFirst, "", kEnd}, "\r"), "Line 2: an empty line"},
    };
    // Every refusal must leave no records and contain the expected fault, the fixed opening
    // sentence and the statement that nothing was sent.
    for (const auto& c : cases) {
        const HexImage img = CheckHexImage(c.text);
        EXPECT_FALSE(img.usable()) << c.name;
        EXPECT_TRUE(img.records.empty()) << c.name;
        EXPECT_NE(img.problem.find(c.says), std::string::npos) << c.name << ": " << img.problem;
        EXPECT_TRUE(img.problem.starts_with("The selected file cannot be sent to the Keldervox.\r"))
            << c.name;
        EXPECT_NE(img.problem.find("Nothing has been sent"), std::string::npos) << c.name;
    }
}

TEST(HexImage, TheLargestRecordAndTheLastAddressAreTaken) {
    // 251 data bytes at FF05..FFFF: N = FF, the last byte at FFFF.
    const HexImage img = CheckHexImage(image({kFirst, makeRecord(251, 0xFF05, 0), kEnd}));
    EXPECT_TRUE(img.usable()) << img.problem;
}

class HexImageFile : public ::testing::Test {
protected:
    // A folder named after the test run's random seed under the system temporary folder. It is
    // created before each test and removed with all its contents afterwards.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("kv-heximage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

TEST_F(HexImageFile, TenMegabytesOfTextAreRefusedWithoutReadingThem) {
    std::string text = kFirst + "\r\n";
    while (text.size() < 10 * 1024 * 1024) text += kData + "\r\n";
    const HexImage img = ReadHexImage(write("KV999.HEX", text));
    EXPECT_FALSE(img.usable());
    EXPECT_NE(img.problem.find("too large"), std::string::npos) << img.problem;
    EXPECT_EQ(img.firstLine, kFirst);  // still known: it was meant as a logger image
}

TEST_F(HexImageFile, MissingFileIsRefused) {
    const HexImage img = ReadHexImage((dir / "KV316.HEX").string());
    EXPECT_FALSE(img.usable());
    EXPECT_NE(img.problem.find("cannot be read"), std::string::npos);
}

TEST_F(HexImageFile, GoodFileIsRead) {
    const HexImage img = ReadHexImage(write("KV316.HEX", image({kFirst, kData, kEnd})));
    EXPECT_TRUE(img.usable()) << img.problem;
    EXPECT_EQ(img.records.size(), 3u);
}

}  // namespace
}  // namespace kv::test
