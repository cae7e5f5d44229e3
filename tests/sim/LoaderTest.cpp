/*
 * Exercises the virtual logger's loader: its announcement, erase and data packets with their ACK
 * and NAK answers, and the restart after a download. packetFor turns Intel HEX records into loader
 * packets. readHex reads a HEX file into its records and an address-to-byte map, so a real image
 * can be sent record by record and the loader's program memory compared with the file.
 * LoaderFixture holds a driver with a known erase time. The restart tests build their own drivers
 * and read the firmware version from "\rRST" afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "SimTestUtil.h"

namespace kv::sim::test {
namespace {

// Loader packets built from Intel HEX records as the program builds them: a data record
// ":LLAAAATT<data>CC" becomes 07 0E N 57 00 AH AL <data> CS with N = LL + 4 and CS the
// two's complement of N + 57 + 00 + AH + AL + data; the end record becomes the byte 00.
std::string packetFor(const std::string& record) {
    // The end record alone becomes a single zero byte. Every other record is packed as a data
    // record, whatever its type field.
    if (record.rfind(":00000001FF", 0) == 0) return std::string(1, '\0');
    // Worked example: ":040000000200363292" gives LL 4, so N is 8 and the body is 08 57 00 00 00
    // 02 00 36 32. The sum is 0xC9, so the checksum is 0x100 - 0xC9 = 0x37, the packet checked in
    // FirstRecordOfALoggerImage.
    const int ll = std::stoi(record.substr(1, 2), nullptr, 16);
    std::string body;
    body += static_cast<char>(ll + 4);
    body += 'W';
    body += '\0';
    body += static_cast<char>(std::stoi(record.substr(3, 2), nullptr, 16));
    body += static_cast<char>(std::stoi(record.substr(5, 2), nullptr, 16));
    for (int i = 0; i < ll; ++i) {
        body += static_cast<char>(std::stoi(record.substr(9 + 2 * i, 2), nullptr, 16));
    }
    unsigned sum = 0;
    for (char c : body) sum += static_cast<unsigned char>(c);
    // The outer mask makes a sum ending in 00 give checksum 00 instead of 0x100.
    return std::string("\x07\x0E") + body + static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
}

// An erase packet in the same format: N is 01, the command is 0x43, and the checksum is 0x100 -
// (0x01 + 0x43) = 0xBC.
const std::string kErase("\x07\x0E\x01\x43\xBC", 5);
constexpr char kAck = 0x06;
constexpr char kNak = 0x07;

struct HexImage {
    std::vector<std::string> records;
    std::map<uint32_t, uint8_t> data;
};

// Reads one record per line, stripping CR and LF. Every non-empty line is kept in records, but
// only type 00 data records fill data, at their 16-bit address plus offset.
HexImage readHex(const std::filesystem::path& file) {
    HexImage image;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        image.records.push_back(line);
        const int ll = std::stoi(line.substr(1, 2), nullptr, 16);
        const uint32_t address = static_cast<uint32_t>(std::stoi(line.substr(3, 4), nullptr, 16));
        if (line.substr(7, 2) != "00") continue;
        for (int i = 0; i < ll; ++i) {
            image.data[address + static_cast<uint32_t>(i)] =
                static_cast<uint8_t>(std::stoi(line.substr(9 + 2 * i, 2), nullptr, 16));
        }
    }
    return image;
}

class LoaderFixture : public ::testing::Test {
protected:
    // eraseMs 1500 sets how long an erase takes before its ACK; the waits of 1600 below allow for
    // it. resetAfterDownloadMs is negative here, while the image test sets 500 and watches the
    // restart.
    LoaderFixture() {
        LoggerConfig config;
        config.eraseMs = 1500;
        config.resetAfterDownloadMs = -1;
        d = std::make_unique<LoggerDriver>(config);
    }
    // Sends a packet in one write and returns the answer byte(s) that follow.
    std::string sendPacket(const std::string& packet, int64_t waitMs = 50) {
        // Clears received first so only the answer to this packet is returned.
        d->received.clear();
        d->send(packet);
        d->advance(waitMs);
        return d->received;
    }
    std::unique_ptr<LoggerDriver> d;
};

TEST_F(LoaderFixture, AnnouncesItselfAsVersion1Or2) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // The version 1 announcement starts with a CR and "ADuC812 " and ends with a CR; version 2
    // starts with "\rADI 8".
    EXPECT_EQ(d->received.substr(0, 9), "\rADuC812 ");
    EXPECT_EQ(d->received.back(), '\r');

    LoggerConfig config;
    config.loaderVersion = 2;
    LoggerDriver v2(config);
    v2.logger.enterLoader(v2.now);
    v2.advance(200);
    EXPECT_EQ(v2.received.substr(0, 6), "\rADI 8");
}

TEST_F(LoaderFixture, AnnouncementRepeatsUntilThePcSpeaks) {
    d->logger.enterLoader(d->now);
    d->advance(7000);
    // Three announcements in 7 s, each counted by its leading 'A'. Once a packet arrives they
    // stop, as the silent 7 s afterwards shows.
    EXPECT_EQ(std::count(d->received.begin(), d->received.end(), 'A'), 3);  // 0, 3 and 6 s
    EXPECT_EQ(sendPacket(kErase, 1600), std::string(1, kAck));
    d->received.clear();
    d->advance(7000);
    EXPECT_EQ(d->received, "");
}

TEST_F(LoaderFixture, TextIsNotEchoedInTheLoader) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // The loader echoes no text lines, so an RST exchange gets nothing back.
    EXPECT_EQ(d->exchange("\rRST"), "");
}

TEST_F(LoaderFixture, EraseIsAcknowledgedAfterItsTime) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // No ACK comes within 1000 ms of the erase; it arrives after 1500 ms, within the next 600.
    EXPECT_EQ(sendPacket(kErase, 1000), "");
    d->advance(600);
    EXPECT_EQ(d->received, std::string(1, kAck));
    EXPECT_TRUE(d->logger.loader().erased());
}

struct BadPacket {
    std::string name;
    std::string bytes;
};

TEST_F(LoaderFixture, BadPacketsAreRefusedWithNak) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // Each packet breaks one rule: a checksum off by one (BD for BC), a count of zero, command
    // 0x58 with a correct checksum, two data bytes at 0xFFFF running past the top of the 16-bit
    // range, and an erase with an operand byte.
    const std::vector<BadPacket> cases{
        {"bad checksum", std::string("\x07\x0E\x01\x43\xBD", 5)},
        {"count zero", std::string("\x07\x0E\x00", 3)},
        {"unknown command", std::string("\x07\x0E\x01\x58\xA7", 5)},
        {"write past the end", packetFor(":02FFFF00AABB00")},
        {"erase with operands", std::string("\x07\x0E\x02\x43\x00\xBB", 6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sendPacket(c.bytes), std::string(1, kNak)) << c.name;
        d->advance(300);  // let a broken packet's leftovers time out
    }
    // None of the refused packets counts as accepted.
    EXPECT_EQ(d->logger.loader().packetsAccepted(), 0);
    // Noise between packets is passed over; the next good packet is taken.
    EXPECT_EQ(sendPacket(std::string("\x55\xAA\x0E", 3) + kErase, 1600), std::string(1, kAck));
}

TEST_F(LoaderFixture, InterruptedPacketIsAbandonedAfterAPause) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // Only the first 6 of the 12 bytes are sent. After a 1000 ms pause the loader drops the
    // partial packet, so the resend is read whole from its first byte.
    const std::string packet = packetFor(":040000000200363292");
    EXPECT_EQ(sendPacket(packet.substr(0, 6), 1000), "");  // lost the rest on the line
    EXPECT_EQ(sendPacket(packet), std::string(1, kAck));   // the resend is read whole
}

TEST_F(LoaderFixture, NakOnRequestForTheNextPackets) {
    d->logger.enterLoader(d->now);
    d->advance(200);
    // The next two valid erases get NAK; the third is carried out and acknowledged after its erase
    // time.
    d->logger.nakNextPackets(2);
    EXPECT_EQ(sendPacket(kErase), std::string(1, kNak));
    EXPECT_EQ(sendPacket(kErase), std::string(1, kNak));
    EXPECT_EQ(sendPacket(kErase, 1600), std::string(1, kAck));
}

TEST(LoaderPacket, FirstRecordOfALoggerImage) {
    EXPECT_EQ(packetFor(":040000000200363292"),
              std::string("\x07\x0E\x08\x57\x00\x00\x00\x02\x00\x36\x32\x37", 12));
}

class LoaderImage : public ::testing::TestWithParam<std::string> {};

TEST_P(LoaderImage, RealImageWrittenPacketByPacketEqualsTheFile) {
    // KV_TESTDATA names the test data directory. A missing file skips the case instead of failing
    // it.
    const std::filesystem::path file = std::filesystem::path(KV_TESTDATA) / "hex" / GetParam();
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " not present";
    const HexImage image = readHex(file);
    ASSERT_FALSE(image.records.empty());
    // The end record must be last so that the loop below finishes with the end byte.
    ASSERT_EQ(image.records.back(), ":00000001FF");

    LoggerConfig config;
    // resetAfterDownloadMs 500 and upgradedFirmware "3.17" let the test watch the logger restart
    // and report the new version.
    config.resetAfterDownloadMs = 500;
    config.upgradedFirmware = "3.17";
    LoggerDriver d(config);
    d.logger.memory().loadFactorySettings();
    // Data memory as loaded with factory settings, kept to show the download leaves it alone.
    const auto dataMemory = d.logger.memory().bytes();
    d.logger.enterLoader(d.now);
    d.advance(100);

    d.received.clear();
    d.send(kErase);
    d.advance(2000);
    ASSERT_EQ(d.received, std::string(1, kAck));
    for (const auto& record : image.records) {
        d.received.clear();
        d.send(packetFor(record));
        d.advance(20);
        // The end record's zero byte gets no answer; every data packet must get ACK within 20 ms.
        if (record == ":00000001FF") {
            EXPECT_EQ(d.received, "");  // the end byte is not answered
        } else {
            ASSERT_EQ(d.received, std::string(1, kAck)) << record;
        }
    }
    EXPECT_TRUE(d.logger.loader().finished());

    const auto& program = d.logger.loader().program();
    // Every address of the loader's program memory must hold the file's byte, or 0xFF, the erased
    // value, where the file has none.
    for (uint32_t a = 0; a < program.size(); ++a) {
        const auto it = image.data.find(a);
        const int expected = it == image.data.end() ? 0xFF : it->second;
        ASSERT_EQ(program[a], expected) << "address " << a;
    }
    // The logger's settings and calibrations are not touched by a download.
    EXPECT_EQ(d.logger.memory().bytes(), dataMemory);

    // Then it restarts with the new firmware: CTS drops and comes back.
    d.advance(600);
    EXPECT_FALSE(d.logger.cts());
    d.advance(1000);
    EXPECT_TRUE(d.logger.cts());
    // The reply must be its full 71 characters, with the version text read at offset 7 + 36, as in
    // the other restart tests.
    const std::string id = d.exchange("\rRST");
    ASSERT_EQ(id.size(), 71u);
    EXPECT_EQ(id.substr(7 + 36, 4), "3.17");
}

INSTANTIATE_TEST_SUITE_P(TestData, LoaderImage,
                         ::testing::Values("aduc842_simple_asm_c51asm.hex",
                                           "aduc842_uart_shell_sdcc.hex",
                                           "aduc841_ds18b20_lcd_keil.hex"));

TEST(LoaderRestart, StrayEndByteWithoutEraseKeepsTheOldFirmware) {
    LoggerConfig config;
    config.upgradedFirmware = "3.17";
    LoggerDriver d(config);
    d.logger.enterLoader(d.now);
    d.advance(100);
    // A zero end byte with no erase before it: after the restart the logger still reports 3.16,
    // not the configured 3.17.
    d.send(std::string(1, '\0'));
    d.advance(5000);  // the automatic restart after an end byte
    const std::string id = d.exchange("\rRST");
    ASSERT_EQ(id.size(), 71u);
    EXPECT_EQ(id.substr(7 + 36, 4), "3.16");
}

// An upgrade cut short after the erase leaves no firmware: the logger answers nothing, and its
// loader announces itself whenever it is switched on, until a download completes.
TEST(LoaderRestart, PowerCycleAfterTheEraseLeavesOnlyTheLoader) {
    LoggerConfig config;
    config.upgradedFirmware = "3.17";
    LoggerDriver d(config);
    d.logger.enterLoader(d.now);
    d.advance(100);
    d.send(kErase);
    d.advance(2000);
    // The reset after the erase, with no download, restarts into the loader because the firmware
    // is gone.
    d.logger.pressResetButtons(d.now);
    d.advance(2000);
    EXPECT_TRUE(d.logger.firmwareErased());
    EXPECT_EQ(d.logger.mode(), VirtualLogger::Mode::Loader);
    EXPECT_EQ(d.exchange("\rRST").find("Firmware"), std::string::npos);
    d.logger.powerOff(d.now);
    d.advance(1000);
    d.received.clear();
    d.logger.powerOn(d.now);
    d.advance(500);
    // Switched on again, it announces its loader.
    EXPECT_NE(d.received.find("ADuC812 "), std::string::npos) << d.received;

    // A whole download, erase to end byte, brings the new firmware.
    d.send(kErase);
    d.advance(2000);
    // The end byte after a fresh erase completes the download, so the logger comes back on 3.17.
    d.send(std::string(1, '\0'));
    d.advance(5000);
    EXPECT_FALSE(d.logger.firmwareErased());
    const std::string id = d.exchange("\rRST");
    ASSERT_EQ(id.size(), 71u);
    EXPECT_EQ(id.substr(7 + 36, 4), "3.17");
}

TEST(LoaderRestart, StartedErasedItAnnouncesItsLoader) {
    LoggerDriver d;
    // Erasing the firmware directly puts the logger in its loader: it announces itself, does not
    // answer RST, and records no accepted lines.
    d.logger.eraseFirmware(d.now);
    d.advance(500);
    EXPECT_NE(d.received.find("ADuC812 "), std::string::npos) << d.received;
    EXPECT_EQ(d.exchange("\rRST").find("Firmware"), std::string::npos);
    EXPECT_TRUE(d.logger.acceptedLines().empty());
}

}  // namespace
}  // namespace kv::sim::test
