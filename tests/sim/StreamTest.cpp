/*
 * Checks the continuous streams the virtual logger sends: sensor readings after CAL and stored
 * records after DLD. splitCr turns a received stream into CR-terminated lines. The readings tests
 * check values for each gain digit and solution, pacing, Ctrl-C and a change of solution during a
 * stream. The download tests check that the stream waits for DC1, then sends records and an EOT,
 * and cover ordering, group selection, abort, clearing, and seeded single-digit damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>

#include "SimTestUtil.h"
#include "sim/RecordLines.h"

namespace kv::sim::test {
namespace {

// Text after the last CR is dropped, so a reading cut off at the end of a wait and a trailing EOT
// both stay out of the lines.
std::vector<std::string> splitCr(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return lines;
}

// ---- sensor readings ----

struct ReadingCase {
    std::string command;
    double solution;
    std::string expected;
};

class SensorReadings : public ::testing::TestWithParam<ReadingCase> {};

// Readable test names in ctest's list: the command and the expected reading.
void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.command << " -> " << c.expected;
}

// With solution 10, 2 + 10 = 12, and gain digits 0, 1 and 2 give 0012, 0120 and 1200. "CAL 032"
// with 0.5 gives 2.5 × 100 = 0250.
TEST_P(SensorReadings, ReadingFollowsGainDigitAndSolution) {
    const auto& c = GetParam();
    LoggerConfig config;
    config.solution = c.solution;  // reading = gain × (2 + solution)
    LoggerDriver d(config);
    // The short 20 ms wait and the clear keep the echo and acceptance out of the lines; every full
    // line in the next second must match.
    d.exchange(c.command, 20);
    d.received.clear();
    d.advance(1000);
    const auto lines = splitCr(d.received);
    ASSERT_GE(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_EQ(l, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    GainsAndSolutions, SensorReadings,
    ::testing::Values(ReadingCase{"CAL 7F0", 10, "0012"}, ReadingCase{"CAL 7F1", 10, "0120"},
                      ReadingCase{"CAL 7F2", 10, "1200"}, ReadingCase{"CAL 7F9", 10, "0120"},
                      ReadingCase{"CAL 7FB", 10, "5000"},  // over range: the converter's top
                      ReadingCase{"CAL 7F", 10, "0012"},   // no gain digit: lowest range
                      ReadingCase{"CAL 032", 0.5, "0250"}));

TEST(SensorStream, PacedByBurstsAndStoppedByCtrlC) {
    LoggerDriver d;
    d.exchange("CAL 7F8", 20);
    d.received.clear();
    d.advance(2000);  // 8 bursts at 30 a second: one reading every 266 ms
    const auto lines = splitCr(d.received);
    // The last reading in the window may be cut off, so 7 or 8 complete lines are accepted.
    EXPECT_GE(lines.size(), 7u);
    EXPECT_LE(lines.size(), 8u);
    EXPECT_EQ(d.received.find('\n'), std::string::npos);  // four digits and CR, nothing else

    // Ctrl-C stops the stream; the 10 ms lets any character already under way arrive before the
    // clear.
    d.send("\x03");
    d.advance(10);
    d.received.clear();
    d.advance(1000);
    EXPECT_EQ(d.received, "");
    // The CR the program sends after Ctrl-C is an empty line, echoed alone.
    EXPECT_EQ(d.exchange(""), "\r");
    // After the stop, commands are taken again.
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
}

TEST(SensorStream, SolutionChangeShowsInTheNextReading) {
    LoggerDriver d;
    // A wait of 0 leaves the CR just sent; the following advance carries the readings.
    d.exchange("CAL 001", 0);  // 100 ms readings, gain 10
    d.advance(250);
    d.logger.setSolution(98);
    d.received.clear();
    d.advance(250);
    const auto lines = splitCr(d.received);
    ASSERT_FALSE(lines.empty());
    // Readings after the change use the new solution: 10 × (2 + 98) = 1000.
    EXPECT_EQ(lines.back(), "1000");
}

// ---- record download ----

class RecordDownload : public ::testing::Test {
protected:
    void SetUp() override {
        lines = makeSampleRecordLines(20, 7);
        // The stored records that every download in this fixture sends.
        d.logger.setRecords(lines);
    }
    // DLD line, DC1, then everything up to the EOT.
    std::string download(const std::string& command, int64_t ms = 4000) {
        // DLD replies with its echo, CR, "*" and LF; nothing streams until the DC1 below.
        const std::string reply = d.exchange(command, 20);
        EXPECT_EQ(reply, command + "\r*\n");
        d.received.clear();
        d.send("\x11");
        d.advance(ms);
        return d.received;
    }
    LoggerDriver d;
    std::vector<std::string> lines;
};

TEST_F(RecordDownload, AllRecordsAsStoredThenEot) {
    const std::string stream = download("DLD ");
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream.back(), '\x04');
    // Removing the final EOT leaves exactly the stored lines in stored order.
    EXPECT_EQ(splitCr(stream.substr(0, stream.size() - 1)), lines);
}

TEST_F(RecordDownload, LinesHaveTheFixedColumns) {
    for (const auto& l : lines) {
        EXPECT_EQ(l[4], ',');
        EXPECT_EQ(l[8 + 2], '/');
        // Lines without a position have 40 characters and lines with one have 63; the example
        // shows how the position fields are laid out.
        ASSERT_TRUE(l.size() == 40u || l.size() == 63u) << l;
        if (l.size() == 63u) {
            EXPECT_EQ(l[40], 'N');
            EXPECT_EQ(l[52], 'W');
        }
    }
    LoggerRecord r;
    r.number = 12;
    r.group = 3;
    r.dateTime = "05/21/03 12:30:45";
    r.units = "NTU";
    r.value = 12.5;
    r.position = LoggerRecord::Position{'S', 12, 5.25, 'E', 7, 59.5};
    EXPECT_EQ(formatRecordLine(r),
              "0012,03,05/21/03 12:30:45,NTU     12.500S12 05.250  E007 59.500");
}

TEST_F(RecordDownload, AboutEightRecordsPerSecond) {
    const std::string stream = download("DLD ", 1000);
    const auto n = splitCr(stream).size();
    EXPECT_GE(n, 7u);
    // 1000 ms at about eight records a second allows 7 to 9 complete lines.
    EXPECT_LE(n, 9u);
}

TEST_F(RecordDownload, SequentialIsSortedByGroupAndStable) {
    std::vector<std::string> expected = lines;
    // stable_sort keeps records of the same group in stored order, which the sequential download
    // must match.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return recordLineGroup(a) < recordLineGroup(b);
    });
    const std::string stream = download("DLD S");
    EXPECT_EQ(splitCr(stream), expected);
}

TEST_F(RecordDownload, SelectedGroupOnly) {
    std::vector<std::string> expected;
    for (const auto& l : lines) {
        if (recordLineGroup(l) == 2) expected.push_back(l);
    }
    ASSERT_FALSE(expected.empty());
    // "DLD 1" selects group 2 and "DLD F" selects group 16, so the digit counts groups from zero;
    // an empty group yields only the EOT.
    EXPECT_EQ(splitCr(download("DLD 1")), expected);
    EXPECT_EQ(download("DLD F"), "\x04");  // group 16 has no records
}

TEST_F(RecordDownload, CtrlCAbortsAndCsdEmpties) {
    d.exchange("DLD ", 20);
    d.send("\x11");
    d.advance(300);
    // Ctrl-C mid-stream ends the download with no EOT, after which three seconds pass in silence.
    d.send("\x03");
    d.advance(5);
    d.received.clear();
    d.advance(3000);
    EXPECT_EQ(d.received, "");

    // CSD empties the records, so a later download is only the EOT.
    EXPECT_EQ(d.exchange("CSD"), "CSD\r*\n");
    EXPECT_TRUE(d.logger.records().empty());
    EXPECT_EQ(download("DLD "), "\x04");
}

// Digit-for-digit damage: a damaged line keeps its length and every character but one digit,
// which becomes another digit; the rest of the stream is as stored, and a fixed seed damages the
// same lines again.
TEST(RecordDigitDamage, OneDigitOfADamagedLineBecomesAnother) {
    const auto lines = makeSampleRecordLines(400, 3);
    // Builds a fresh logger for each seed, so equal seeds must reproduce the same damage.
    auto received = [&lines](uint32_t seed) {
        LoggerConfig config;
        config.recordDigitProbability = 0.1;
        config.seed = seed;
        LoggerDriver d(config);
        d.logger.setRecords(lines);
        d.exchange("DLD ", 20);
        d.received.clear();
        d.send("\x11");
        d.advance(60000);
        EXPECT_EQ(d.received.back(), '\x04');
        return splitCr(d.received.substr(0, d.received.size() - 1));
    };
    const auto got = received(5);
    // Damage never drops, adds or splits lines.
    ASSERT_EQ(got.size(), lines.size());
    int damaged = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (got[i] == lines[i]) continue;
        ++damaged;
        ASSERT_EQ(got[i].size(), lines[i].size());
        int differ = 0;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            if (got[i][k] == lines[i][k]) continue;
            ++differ;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(got[i][k])));
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[i][k])));
        }
        EXPECT_EQ(differ, 1) << got[i];
    }
    EXPECT_GT(damaged, 20);  // about 40 of 400
    EXPECT_LT(damaged, 70);
    // A fixed seed repeats the same damaged lines, and a different seed changes them.
    EXPECT_EQ(received(5), got);
    EXPECT_NE(received(6), got);
}

TEST_F(RecordDownload, StreamWaitsForDc1) {
    d.exchange("DLD ", 20);
    d.received.clear();
    d.advance(2000);
    // Without DC1 the logger stays silent after DLD.
    EXPECT_EQ(d.received, "");
    // Anything else than DC1 abandons the download and is a command again.
    EXPECT_EQ(d.exchange("\rRST").size(), 71u);
    d.received.clear();
    d.send("\x11");
    d.advance(1000);
    // The download was abandoned, so a late DC1 starts nothing.
    EXPECT_EQ(d.received, "");
}

}  // namespace
}  // namespace kv::sim::test
