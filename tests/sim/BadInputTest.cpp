/*
 * Drives the virtual logger through LoggerDriver with input it should refuse and with faults
 * injected into its own behaviour. A refused line must come back as a plain echo with CR, without
 * the "*" acceptance, and leave the memory bytes as they were. After each case a "\rRST" exchange
 * must still return the full 71-character reply, showing the logger recovered. The fault tests set
 * per-line faults by line prefix, or global faults through LoggerConfig, and check the exact
 * damage to each reply.
 */
#include <gtest/gtest.h>

#include <random>

#include "SimTestUtil.h"

namespace kv::sim::test {
namespace {

// Lines a logger does not take: echoed with their CR, no "*", nothing changed.
class RejectedLine : public ::testing::TestWithParam<std::string> {};

// Factory settings are loaded first so the memory compared before and after holds known contents.
TEST_P(RejectedLine, EchoedWithoutAcceptanceAndMemoryUntouched) {
    LoggerDriver d;
    d.logger.memory().loadFactorySettings();
    const auto before = d.logger.memory().bytes();
    const std::string line = GetParam();
    const std::string reply = d.exchange(line);
    EXPECT_EQ(reply, line + "\r");
    EXPECT_EQ(d.logger.memory().bytes(), before);
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);  // and it still works
}

// Each value breaks one rule of an otherwise known command: wrong case, wrong length, non-hex or
// out-of-range operands, or stray NUL, high or DEL bytes. The values built with std::string(ptr,
// n) keep their embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RejectedLine,
    ::testing::Values("rst", "XYZ", "RS", "RST X", "GED XA0000G", "GED XA0000", "GED XA0FFF8",
                      "GED XB00000", "SCV 25 00018", "SCV 25-0001800000", "SCV 2G 0001800000",
                      "STT 0 mg/l short", "STT 0 mg/l Amazon River Mud and more", "NOS 0",
                      "NOS 07G", "SGV 0 01 0A 64", "SGV 0 01 0A 64 00 X", "SGV 0 1 0A 64 00 0",
                      "SOV 3", "SOV XY", "WRM 256", "WRM 05", "BLT 127", "BLT 12", "BLT 010H",
                      "TBW 00:00:00", "TBW 00:60:00", "TBW 1:00:00", "STM 24:00:00", "STM 12:60:00",
                      "SDT 02/30/24", "SDT 13/01/24", "SDT 02/29/01", "CAL 7", "CAL 7FXX",
                      "CAL GF8", "DLD X", "DLD 10", "CSD X", std::string("RST\0", 4),
                      std::string("SOV \xC2\xC2", 6),
                      std::string("WRM 0\x7F"
                                  "50",
                                  8)));

TEST(BadInput, NulAndHighBytesAreEchoedButSpoilTheLine) {
    LoggerDriver d;
    // The string constructor with a length keeps the NUL. The whole line, NUL and 0xFF included,
    // is echoed back without acceptance.
    const std::string line("R\0S\xFFT", 5);
    EXPECT_EQ(d.exchange(line), line + "\r");
}

TEST(BadInput, OverlongLineIsCutAtTheBufferAndRefused) {
    LoggerDriver d;
    // 60 characters exceed VirtualLogger::kMaxLine, so only the first kMaxLine come back in the
    // echo before the CR.
    const std::string line(60, 'A');
    const std::string reply = d.exchange(line);
    EXPECT_EQ(reply, std::string(VirtualLogger::kMaxLine, 'A') + "\r");
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

TEST(BadInput, CtrlCEmptiesAHalfTypedLine) {
    LoggerDriver d;
    d.send("SOV ");
    // Ctrl-C after a half-typed "SOV " drops it, so the following RST is read as a fresh line.
    d.send("\x03");
    d.advance(10);
    EXPECT_EQ(d.received, "SOV ");  // Ctrl-C itself is not echoed
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

TEST(BadInput, RandomGarbageNeverCrashesNorAcceptsAnything) {
    // The seed is fixed, so every run sends the same 20 rounds of garbage and a failure can be
    // repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        LoggerDriver d;
        d.logger.memory().loadFactorySettings();
        std::string garbage;
        for (int i = 0; i < 2000; ++i) {
            char c = static_cast<char>(rng() % 256);
            if (c == '*') c = '+';  // so that any "*" seen must be an acceptance
            garbage += c;
        }
        // The 2000 bytes go out in 7-byte chunks 3 ms apart, about 286 writes, so the logger sees
        // bursts with gaps rather than one write.
        for (std::size_t i = 0; i < garbage.size(); i += 7) {
            d.send(std::string_view(garbage).substr(i, 7));
            d.advance(3);
        }
        // Gives any pending reply time to arrive before the check that no "*" was sent.
        d.advance(500);
        EXPECT_EQ(d.received.find('*'), std::string::npos) << "round " << round;
        // Garbage may have left a stream running or a line half typed: Ctrl-C and CR.
        d.send("\x03");
        d.advance(10);
        EXPECT_EQ(d.exchange("\rRST").size(), 71u) << "round " << round;
    }
}

// ---- injected faults ----

TEST(Faults, LineFaultsHitOnlyTheChosenLines) {
    LoggerDriver d;
    // The count of 2 limits the fault to the next two SOV lines. The WRM line between them is not
    // counted and is accepted, and the third SOV is accepted again.
    d.logger.addLineFault("SOV", LineFault::NoAcceptance, 2);
    EXPECT_EQ(d.exchange("SOV C2"), "SOV C2\r");
    EXPECT_EQ(d.exchange("WRM 050"), "WRM 050\r*\n");
    EXPECT_EQ(d.exchange("SOV C2"), "SOV C2\r");
    EXPECT_EQ(d.exchange("SOV C2"), "SOV C2\r*\n");
}

TEST(Faults, CorruptEchoSpoilsTheCharacterThatCompletesThePrefix) {
    LoggerDriver d;
    // The 17-character line plus CR, "*" and LF makes 20 characters. The character that completes
    // the prefix "SCV 2" is the fifth, index 4, and only its echo is changed. The "*" and the
    // block read back show the logger stored the line it heard.
    d.logger.addLineFault("SCV 2", LineFault::CorruptEcho);
    const std::string reply = d.exchange("SCV 25 0001800000");
    ASSERT_EQ(reply.size(), 20u);
    EXPECT_NE(reply.substr(0, 17), "SCV 25 0001800000");
    EXPECT_EQ(reply.substr(0, 4), "SCV ");
    EXPECT_NE(reply[4], '2');
    EXPECT_EQ(reply[18], '*');  // the logger itself heard the line right
    EXPECT_EQ(d.readBlock("6F268")[1], 0x01);
}

TEST(Faults, LoseEchoDropsOneCharacterButTheLineIsTaken) {
    LoggerDriver d;
    // The character completing "SOV C" is dropped from the echo only. "SOV 2" comes back, but byte
    // 3 of the first block still reads 0xC2.
    d.logger.addLineFault("SOV C", LineFault::LoseEcho);
    EXPECT_EQ(d.exchange("SOV C2"), "SOV 2\r*\n");
    EXPECT_EQ(d.readBlock("00000")[3], 0xC2);
}

TEST(Faults, ShortReplyAndSilentLine) {
    LoggerDriver d;
    // A full setup reply is 50 characters: the 13 of the echo with both CRs, then 37 more. The
    // short reply keeps the echo and half of the rest, 13 + 18 = 31. The fault is then used up, so
    // the next fetch is whole again.
    d.logger.addLineFault("GED", LineFault::ShortReply);
    d.logger.addLineFault("TBW", LineFault::Silent);
    const std::string reply = d.exchange("\rGED XA00000");
    EXPECT_EQ(reply.size(), 13u + 37u / 2u);
    EXPECT_EQ(d.exchange("\rGED XA00000").size(), 50u);
    // Silent from the character that completes the prefix on.
    EXPECT_EQ(d.exchange("TBW 00:10:00"), "TB");
    // Again a single use: the repeat gives the full 12-character echo plus CR, "*" and LF.
    EXPECT_EQ(d.exchange("TBW 00:10:00").size(), 15u);
}

TEST(Faults, EmptyPrefixMatchesTheNextLine) {
    LoggerDriver d;
    // An empty prefix matches whatever line comes next.
    d.logger.addLineFault("", LineFault::Silent);
    EXPECT_EQ(d.exchange("\rRST"), "\r");  // the leading CR is not a line
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

TEST(Faults, CtsDropInTheMiddleOfAnExchange) {
    LoggerDriver d;
    // With ctsDropMs 400, the drop triggered by the GED line lasts 400 ms from its final CR: CTS
    // is still low 300 ms later and high again after 500.
    d.logger.config().ctsDropMs = 400;
    d.logger.addLineFault("GED", LineFault::CtsDrop);
    d.received.clear();
    // Characters are sent one at a time, 10 ms apart, to show the drop waits for the CR that ends
    // the line.
    for (char c : std::string("\rGED XA00000")) {
        d.send(std::string_view(&c, 1));
        d.advance(10);
    }
    EXPECT_TRUE(d.logger.cts());
    d.send("\r");
    EXPECT_FALSE(d.logger.cts());
    d.advance(300);
    EXPECT_EQ(d.received, "\rGED XA00000");  // the CR echo was lost with the power
    EXPECT_FALSE(d.logger.cts());
    d.advance(200);
    EXPECT_TRUE(d.logger.cts());
    EXPECT_EQ(d.exchange("\rGED XA00000").size(), 50u);
}

TEST(Faults, PowerOffSilencesEverything) {
    LoggerDriver d;
    d.logger.powerOff(d.now);
    EXPECT_FALSE(d.logger.cts());
    EXPECT_EQ(d.exchange("\rRST"), "");
    d.logger.powerOn(d.now);
    EXPECT_TRUE(d.logger.cts());
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

TEST(Faults, GlobalSilenceLossAndCorruption) {
    LoggerConfig silent;
    silent.silent = true;
    LoggerDriver s(silent);
    // A silent logger gives no reply at all while CTS stays up, unlike a power-off.
    EXPECT_EQ(s.exchange("\rRST"), "");
    EXPECT_TRUE(s.logger.cts());

    LoggerConfig lossy;
    lossy.loseProbability = 0.5;
    lossy.seed = 3;
    LoggerDriver l(lossy);
    std::size_t total = 0;
    for (int i = 0; i < 20; ++i) total += l.exchange("\rRST").size();
    // With half the characters lost, the 20 replies of 71 characters (1420 in all) must total
    // between a quarter and three quarters of that, 355 to 1065.
    EXPECT_GT(total, 71u * 20 / 4);
    EXPECT_LT(total, 71u * 20 * 3 / 4);

    LoggerConfig noisy;
    noisy.corruptProbability = 1.0;
    LoggerDriver n(noisy);
    const std::string reply = n.exchange("\rRST");
    // Corruption with probability 1 keeps the length but changes the echoed command.
    EXPECT_EQ(reply.size(), 71u);
    EXPECT_NE(reply.substr(1, 3), "RST");

    // The same seed gives the same damage: faults are reproducible.
    LoggerDriver l2(lossy);
    LoggerDriver l3(lossy);
    EXPECT_EQ(l2.exchange("\rRST"), l3.exchange("\rRST"));
}

TEST(Faults, ShortRepliesEverywhere) {
    LoggerConfig config;
    config.shortReplies = true;
    LoggerDriver d(config);
    // shortReplies halves the part after the echo: the 5 characters of "\rRST\r" plus half of the
    // other 66, 38 in all.
    EXPECT_EQ(d.exchange("\rRST").size(), 5u + 66u / 2u);
}

}  // namespace
}  // namespace kv::sim::test
