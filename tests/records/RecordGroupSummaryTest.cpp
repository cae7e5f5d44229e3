/*
 * Tests summarizeGroups, which splits records by group. For each group it gives units, count,
 * first and last time, minimum, maximum, mean, the interval used to judge gaps, and the gaps
 * found. Also tests the text and JSON reports built from a RecordFile and those summaries. Most
 * tests share one sample of two groups. runRecordsReport is checked end to end on real files, for
 * its outcome and for what it writes to each stream.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "records/RecordGroupSummary.h"
#include "records/RecordReport.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"

namespace kv {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Dereferenced without a check because 2024-03-01 08:00:00 is a valid time.
const LoggerTime kStart = *makeLoggerTime(2024, 3, 1, 8, 0, 0);

Record at(int group, LoggerTime time, double reading) {
    Record r;
    r.group = group;
    r.time = time;
    r.reading = reading;
    // Units differ by group, so tests can check that each summary takes its own group's units.
    r.units = group == 1 ? "NTU" : "mg/l";
    return r;
}

// Group 1 every 10 minutes with the records at 40 and 50 minutes missing; group 2 every 5
// minutes, one record a second late. Interleaved and out of order, as "All Records, as Stored"
// followed by an appended download can be.
std::vector<Record> sample() {
    std::vector<Record> r;
    // Readings are m / 10, so group 1 reads 0, 1, 2, 3, 6 and 7, with mean 19 / 6.
    for (int m : {0, 10, 20, 30, 60, 70}) r.push_back(at(1, kStart + minutes(m), m / 10.0));
    for (int i = 0; i < 5; ++i) {
        // Group 2 spacings are 5:00, 5:01, 4:59 and 5:00, and its readings run from 0 down to -4.
        const auto late = i == 2 ? seconds(1) : seconds(0);
        r.push_back(at(2, kStart + minutes(5 * i) + late, -1.0 * i));
    }
    // Moves group 1's last record to the front, so first, last and spacing must not depend on
    // input order.
    std::swap(r[0], r[5]);
    return r;
}

TEST(SummarizeGroups, CountsRangeAndMeanPerGroupInGroupOrder) {
    const auto s = summarizeGroups(sample());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].group, 1);
    EXPECT_EQ(s[0].units, "NTU");
    EXPECT_EQ(s[0].count, 6u);
    EXPECT_EQ(isoTime(s[0].first), "2024-03-01T08:00:00");
    EXPECT_EQ(isoTime(s[0].last), "2024-03-01T09:10:00");
    EXPECT_DOUBLE_EQ(s[0].minimum, 0);
    EXPECT_DOUBLE_EQ(s[0].maximum, 7);
    EXPECT_DOUBLE_EQ(s[0].mean, (0 + 1 + 2 + 3 + 6 + 7) / 6.0);
    EXPECT_EQ(s[1].group, 2);
    EXPECT_EQ(s[1].count, 5u);
    EXPECT_DOUBLE_EQ(s[1].minimum, -4);
    EXPECT_DOUBLE_EQ(s[1].maximum, 0);
    EXPECT_DOUBLE_EQ(s[1].mean, -2);
}

TEST(SummarizeGroups, GapsAgainstTheMedianSpacing) {
    const auto s = summarizeGroups(sample());
    // Group 1 spacings of 10, 10, 10, 30 and 10 minutes have a median of 10. Only the 30-minute
    // spacing, 08:30 to 09:00, is a gap, and intervalGiven stays false because the interval was
    // derived.
    EXPECT_EQ(s[0].interval, minutes(10));
    EXPECT_FALSE(s[0].intervalGiven);
    ASSERT_EQ(s[0].gaps.size(), 1u);
    EXPECT_EQ(isoTime(s[0].gaps[0].from), "2024-03-01T08:30:00");
    EXPECT_EQ(isoTime(s[0].gaps[0].to), "2024-03-01T09:00:00");
    // A record a second late is no gap.
    EXPECT_EQ(s[1].interval, minutes(5));
    EXPECT_TRUE(s[1].gaps.empty());
}

TEST(SummarizeGroups, GapsAgainstAGivenInterval) {
    struct Case {
        seconds interval;
        std::size_t group1Gaps;
        std::size_t group2Gaps;
    };
    // At 5 minutes all five of group 1's spacings are gaps, while group 2's 5:01 is not. At 3
    // minutes each of group 2's four spacings is a gap. At 30 minutes the 30-minute spacing is not
    // a gap.
    const Case cases[] = {
        {minutes(10), 1, 0},
        {minutes(5), 5, 0},   // every spacing of group 1 is now too long
        {minutes(3), 5, 4},   // and every one of group 2
        {minutes(30), 0, 0},  // the 30-minute hole is no longer than one interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval.count());
        const auto s = summarizeGroups(sample(), c.interval);
        EXPECT_TRUE(s[0].intervalGiven);
        EXPECT_EQ(s[0].interval, c.interval);
        EXPECT_EQ(s[0].gaps.size(), c.group1Gaps);
        EXPECT_EQ(s[1].gaps.size(), c.group2Gaps);
    }
}

TEST(SummarizeGroups, OneRecordOrRepeatedTimesHaveNoInterval) {
    const Record one = at(7, kStart, 5);
    auto s = summarizeGroups({one});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].count, 1u);
    // With no spacing at all, or only spacings of zero, the interval is 0 and no gap is reported.
    EXPECT_EQ(s[0].interval, seconds(0));
    EXPECT_TRUE(s[0].gaps.empty());
    // The same record twice (two downloads appended without a deletion between them).
    s = summarizeGroups({one, one});
    EXPECT_EQ(s[0].count, 2u);
    EXPECT_EQ(s[0].interval, seconds(0));
    EXPECT_TRUE(summarizeGroups({}).empty());
}

TEST(RecordReport, TextAndJsonCarryEveryGroupAndUnreadableLine) {
    RecordFile file;
    file.records = sample();
    file.unreadable.push_back({4, "junk \"quoted\"\x01", LineFault::WrongLength});
    file.lineCount = 12;
    file.blankLines = 0;
    const auto groups = summarizeGroups(file.records);

    const std::string text = summaryText("KVdata.txt", file, groups);
    // 11 records is 6 + 5. The counts of unreadable and blank lines are taken from the RecordFile
    // as set here, not recounted.
    EXPECT_NE(text.find("KVdata.txt: 11 records in 2 groups, 1 unreadable line, 0 blank lines"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("group 1 (NTU): 6 records, 2024-03-01T08:00:00 to 2024-03-01T09:10:00"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  gap 2024-03-01T08:30:00 to 2024-03-01T09:00:00"), std::string::npos);
    EXPECT_NE(text.find("unreadable line 4 (wrong length)"), std::string::npos);

    const std::string json = summaryJson("KVdata.txt", file, groups);
    EXPECT_NE(json.find("\"records\":11"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"group\":2,\"units\":\"mg/l\",\"count\":5,"), std::string::npos);
    EXPECT_NE(json.find("\"gaps\":[{\"from\":\"2024-03-01T08:30:00\""), std::string::npos);
    EXPECT_NE(json.find("\"text\":\"junk \\\"quoted\\\"\\u0001\""), std::string::npos) << json;
}

// A file of one 10 MB line: the report and its JSON carry its first 80 characters, not the line.
TEST(RecordReport, UnreadableLinesAreCutInReports) {
    test::TempFolder tmp;
    const std::string huge(10'000'000, 'z');
    tmp.write("KVdata.txt", huge + "\r\n" + sim::makeSampleRecordLines(1, 3)[0] + "\r\n");
    RecordsReportRequest request;
    request.file = tmp.path("KVdata.txt");
    request.json = true;
    std::ostringstream out, err;
    // One unreadable line gives DoneWithUnreadable and a one-line notice on err that names the
    // file and the line number.
    ASSERT_EQ(runRecordsReport(request, out, err), ReportOutcome::DoneWithUnreadable) << err.str();
    EXPECT_EQ(err.str(), "records: 1 line of " + tmp.name("KVdata.txt") +
                             " does not read as records: line 1\n");
    // Output under 2000 characters shows the 10 MB line is not copied into the JSON, while its
    // full length is still reported.
    EXPECT_LT(out.str().size(), 2000u);
    EXPECT_NE(out.str().find("\"text\":\"" + huge.substr(0, 80) + "\",\"length\":10000000"),
              std::string::npos)
        << out.str().substr(0, 400);
    EXPECT_NE(out.str().find("\"unreadableLines\":1"), std::string::npos);
}

TEST(RecordReport, RunReportsAMissingFile) {
    std::ostringstream out, err;
    RecordsReportRequest request;
    request.file = "/nonexistent/KVdata.txt";
    // FileError writes only to err.
    EXPECT_EQ(runRecordsReport(request, out, err), ReportOutcome::FileError);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("/nonexistent/KVdata.txt"), std::string::npos);
}

}  // namespace
}  // namespace kv
