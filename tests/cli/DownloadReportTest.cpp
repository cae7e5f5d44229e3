// How keldervox-cli download tells a script the end of a download: exit code, result and the
// lines on standard error, for each way a download ends. The download itself runs in-process on
// the scripted logger, as the command runs it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "cli/ExitCodes.h"
#include "cli/RecordsCommands.h"
#include "records/RecordsTestUtil.h"

namespace kv::test {
namespace {

using cli::JsonValue;

class DownloadReportTest : public RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        download.offersSaveButton = false;
    }
    // The command's report after the download ended; `waitCode` as the wait ended.
    int report(int waitCode = cli::kExitDone) {
        result = JsonValue::object();
        err.str("");
        return cli::ReportDownloadEnd(download, tmp.name("data.txt"), waitCode, result, err);
    }
    static std::string sent(int from, int to) {
        std::string text;
        for (int n = from; n <= to; ++n) text += record(n);
        return text;
    }

    JsonValue result = JsonValue::object();
    std::ostringstream err;
};

TEST_F(DownloadReportTest, ACleanDownloadIsDone) {
    startDownload();
    receive(sent(1, 5) + "\x04");
    EXPECT_EQ(report(), cli::kExitDone);
    EXPECT_EQ(result.dump(), "{\"file\": " + cli::JsonQuote(tmp.name("data.txt")) +
                                 ", \"lines\": 5, \"unreadableLines\": 0, \"damagedLines\": []}");
    EXPECT_EQ(err.str(), "");
}

// Damaged lines: done, but exit 6, each named by its line in the file, with their count.
TEST_F(DownloadReportTest, DamagedLinesExitSixAndAreNamed) {
    startDownload();
    std::string damaged = record(3);
    damaged.erase(10, 1);
    receive(record(1) + record(2) + damaged + record(4) + "0005,01 garbage\r\x04");
    EXPECT_EQ(report(), cli::kExitAttention);
    const std::string dump = result.dump();
    EXPECT_NE(dump.find("\"unreadableLines\": 2, \"damagedLines\": [3, 5]"), std::string::npos)
        << dump;
    EXPECT_EQ(err.str(), "download: 2 lines of " + tmp.name("data.txt") +
                             " do not read as records: lines 3 and 5\n");
}

// Cut short over a file with content: the signal's code, the lines beside the file, and both
// named.
TEST_F(DownloadReportTest, ACutDownloadSaysWhereItsLinesAreAndThatTheFileStayed) {
    tmp.write("data.txt", fileOf({"earlier"}));
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(sent(1, 7));
    download.StopAndSave();
    EXPECT_EQ(report(cli::kExitInterrupted), cli::kExitInterrupted);
    EXPECT_EQ(err.str(), "download: cut short; the 7 lines received are in " +
                             tmp.name("data.partial.txt") + "; " + tmp.name("data.txt") +
                             " was left as it was\n");
    const std::string dump = result.dump();
    EXPECT_NE(dump.find("\"file\": " + cli::JsonQuote(tmp.name("data.partial.txt")) +
                        ", \"target\": " + cli::JsonQuote(tmp.name("data.txt"))),
              std::string::npos)
        << dump;
    // The logger going away ends the wait by itself: exit 3.
    port.ctsLine = true;
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(sent(1, 2));
    port.ctsLine = false;
    tick1();
    EXPECT_EQ(report(), cli::kExitNoLogger);
}

// Compared reads: verified and done when the reads agree; exit 6 naming the lines they do not.
TEST_F(DownloadReportTest, ComparedReadsReportWhetherEveryLineSettled) {
    f.chkDLDverify.value = true;
    const std::string clean = sent(1, 4);
    std::string other = sent(1, 4);
    other[record(1).size() + 35] = '7';  // a digit of line 2's reading
    std::string third = sent(1, 4);
    third[record(1).size() + 35] = '8';
    // Each read's DLD line accepted, then its stream.
    auto reads = [this](std::initializer_list<const std::string*> streams) {
        for (const std::string* stream : streams) {
            if (!engine.DownloadActive) untilIdle();
            ASSERT_TRUE(engine.DownloadActive);
            receive(*stream + "\x04");
        }
    };
    startDownload();
    reads({&clean, &clean});
    ASSERT_EQ(download.state(), RecordDownload::State::Saved);
    EXPECT_EQ(report(), cli::kExitDone);
    EXPECT_NE(result.dump().find("\"verified\": true, \"unsettledLines\": []"), std::string::npos)
        << result.dump();

    dialogs.answers = {Dialogs::Answer::Ok};  // the file exists now
    startDownload();
    reads({&clean, &other, &third});
    ASSERT_EQ(download.state(), RecordDownload::State::Saved);
    EXPECT_EQ(report(), cli::kExitAttention);
    EXPECT_NE(result.dump().find("\"verified\": false, \"unsettledLines\": [2]"), std::string::npos)
        << result.dump();
    EXPECT_EQ(err.str(), "download: 1 line of " + tmp.name("data.txt") +
                             " is not confirmed by a second read (written as the last read gave "
                             "it): line 2\n");
}

}  // namespace
}  // namespace kv::test
