// "Read twice and compare" against the virtual logger on virtual time: the reads it makes, the file
// it writes, what it says, and what it does when the reads do not settle or are cut short.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "sim/RecordLines.h"
#include "support/MemoryHistoryStore.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

using State = RecordDownload::State;

// The logger streams faster than a real one (a tenth of the character time, records back to
// back), so that several reads of a thousand records take seconds of virtual time.
sim::LoggerConfig fastLogger(uint32_t seed = 1) {
    sim::LoggerConfig c;
    c.charTimeUs = 100;
    c.recordPeriodMs = 1;
    c.seed = seed;
    return c;
}

std::string fileOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

class DownloadVerifyTest : public ::testing::Test {
protected:
    explicit DownloadVerifyTest(sim::LoggerConfig config = fastLogger()) : rig(config) {}

    void SetUp() override {
        engine.history.store = &store;
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(rig.settle());
        f.txtfilename.text = tmp.name("data.txt");
        f.chkDLDverify.value = true;
    }
    void TearDown() override { engine.history.store = nullptr; }

    // Runs until the download has ended (every read); false when it did not within the guard.
    bool untilEnded() {
        for (int guard = 0; guard < 400000; ++guard) {
            rig.run(10);
            const State s = download.state();
            if (s != State::Requested && s != State::Collecting) return true;
        }
        return false;
    }
    std::vector<std::string> downloadLinesSent() const {
        std::vector<std::string> out;
        for (const auto& l : rig.logger.acceptedLines()) {
            if (l.starts_with("DLD")) out.push_back(l);
        }
        return out;
    }

    VirtualLoggerRig rig;
    Engine& engine = rig.engine;
    Form& f = engine.form;
    RecordDownload& download = engine.records.download;
    MemoryHistoryStore store;
    TempFolder tmp;
};

// Two reads alike: the file is written once, with every line, and said to be verified, also in
// the history.
TEST_F(DownloadVerifyTest, TwoReadsAlikeAreWrittenAndVerified) {
    const auto stored = sim::makeSampleRecordLines(300, 4);
    rig.logger.setRecords(stored);
    download.DOWNLOAD_Click();
    ASSERT_TRUE(untilEnded());
    EXPECT_EQ(downloadLinesSent(), (std::vector<std::string>{"DLD ", "DLD "}));
    EXPECT_EQ(download.state(), State::Saved);
    EXPECT_EQ(tmp.read("data.txt"), fileOf(stored));
    EXPECT_TRUE(download.verified());
    EXPECT_EQ(rig.dialogs.last().text, "Data Download Complete\r300 records written to " +
                                           tmp.name("data.txt") +
                                           ".\rEvery line was read alike by two reads.");
    ASSERT_EQ(store.entries.size(), 1u);
    const auto& entry = std::get<history::Download>(store.entries[0].detail);
    EXPECT_TRUE(entry.verified);
    EXPECT_EQ(entry.records, 300);
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
    EXPECT_FALSE(f.chkDLDverify.value && !f.chkDLDverify.enabled);
}

// While it runs the panel says which read it is; a close or a signal finds the download holding
// the line between its reads too.
TEST_F(DownloadVerifyTest, TheProgressSaysWhichReadRuns) {
    rig.logger.setRecords(sim::makeSampleRecordLines(300, 4));
    download.DOWNLOAD_Click();
    for (int guard = 0; guard < 2000 && download.DownloadCount < 10; ++guard) rig.run(10);
    EXPECT_TRUE(f.lblDLDprogress.caption.starts_with("Read 1 of 2:")) << f.lblDLDprogress.caption;
    EXPECT_FALSE(f.chkDLDverify.enabled);
    bool sawSecond = false, heldBetween = true;
    for (int guard = 0; guard < 20000 && download.state() == State::Collecting; ++guard) {
        rig.run(10);
        sawSecond = sawSecond || f.lblDLDprogress.caption.starts_with("Read 2 of 2:");
        if (download.state() == State::Collecting) {
            heldBetween = heldBetween && engine.xmt.LineOwner() == LineUser::Download;
        }
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_TRUE(heldBetween);
    EXPECT_TRUE(f.chkDLDverify.enabled);
}

// A line that damages about 1 % of the record lines (a character changed anywhere, or a digit
// turned into another digit), over several seeds: a download that ends with every line settled
// and every line a record (the command line's exit 0) has exactly the logger's records, and
// most do.
TEST(DownloadVerifyOverADamagingLine, NeverAWrongFileAndMostlyEveryLineSettled) {
    const auto stored = sim::makeSampleRecordLines(1000, 8);
    constexpr uint32_t kSeeds = 12;
    uint32_t settled = 0, thirdReads = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sim::LoggerConfig config = fastLogger(seed);
        config.corruptProbability = 0.006 / 64;  // about half a percent of the lines
        config.recordDigitProbability = 0.006;
        VirtualLoggerRig rig(config);
        Engine& engine = rig.engine;
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(rig.settle());
        rig.logger.setRecords(stored);
        TempFolder tmp;
        RecordDownload& download = engine.records.download;
        ASSERT_TRUE(download.StartDownload(tmp.name("data.txt"), DownloadMode::AllAsStored, 1,
                                           false, true));
        for (int guard = 0; guard < 400000; ++guard) {
            rig.run(10);
            if (download.state() != State::Requested && download.state() != State::Collecting) {
                break;
            }
        }
        ASSERT_EQ(download.state(), State::Saved);
        // The first two reads differed (as they do at this damage) where a third was made.
        int reads = 0;
        for (const auto& l : rig.logger.acceptedLines()) reads += l.starts_with("DLD");
        thirdReads += reads == 3;
        const bool allGood = download.unsettledLines().empty() && download.damagedCount() == 0;
        if (!allGood) {
            // Then the lines are named, and the file still holds a line for each record.
            EXPECT_FALSE(download.verified());
            continue;
        }
        ++settled;
        EXPECT_TRUE(download.verified());
        EXPECT_EQ(tmp.read("data.txt"), fileOf(stored));
    }
    EXPECT_GE(settled, kSeeds * 3 / 4);
    EXPECT_GE(thirdReads, kSeeds / 2);
}

// Reads that never agree: every line differs in each read. The file holds each line as the third
// read gave it, and they are all named as unsettled.
TEST_F(DownloadVerifyTest, ReadsThatNeverSettleNameEveryUnsettledLine) {
    const auto stored = sim::makeSampleRecordLines(40, 2);
    rig.logger.setRecords(stored);
    rig.logger.config().recordDigitProbability = 1.0;
    download.DOWNLOAD_Click();
    ASSERT_TRUE(untilEnded());
    EXPECT_EQ(downloadLinesSent().size(), 3u);
    EXPECT_EQ(download.state(), State::Saved);
    EXPECT_FALSE(download.verified());
    EXPECT_EQ(download.DownloadCount, stored.size());
    // A digit differs in every read; the three readings rarely differ at one place, so most lines
    // settle character by character, and those that do not are named.
    EXPECT_GT(download.unsettledLines().count, 0u);
    EXPECT_LT(download.unsettledLines().count, stored.size());
    const std::string text = rig.dialogs.last().text;
    EXPECT_NE(text.find("not confirmed by a second read (written as the last read gave them): "
                        "lines " +
                        std::to_string(download.unsettledLines().listed.front())),
              std::string::npos)
        << text;
    const auto& entry = std::get<history::Download>(store.entries.at(0).detail);
    EXPECT_FALSE(entry.verified);
}

// Cut short between or during the reads, over a file with content: the file stays as it was, the
// lines of the first read go beside it, those the second read reached confirmed.
TEST_F(DownloadVerifyTest, ACutVerifiedDownloadNeverReplacesAFile) {
    const auto stored = sim::makeSampleRecordLines(600, 6);
    rig.logger.setRecords(stored);
    tmp.write("data.txt", "earlier records\r\n");
    rig.dialogs.answers = {Dialogs::Answer::Ok};  // the file exists
    download.DOWNLOAD_Click();
    // Into the second read.
    for (int guard = 0; guard < 40000; ++guard) {
        if (download.ReadText() == "read 2 of 2" && download.DownloadCount >= 100) break;
        rig.run(10);
    }
    ASSERT_EQ(download.ReadText(), "read 2 of 2");
    const std::size_t reached = download.DownloadCount;
    download.StopAndSave();
    EXPECT_EQ(download.state(), State::Partial);
    EXPECT_EQ(tmp.read("data.txt"), "earlier records\r\n");
    EXPECT_EQ(download.writtenTo(), tmp.name("data.partial.txt"));
    EXPECT_EQ(tmp.read("data.partial.txt"), fileOf(stored));
    EXPECT_EQ(download.unsettledLines().count, stored.size() - reached);
    EXPECT_EQ(download.unsettledLines().listed.front(), reached + 1);
    EXPECT_FALSE(download.verified());
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
}

// The logger does not take the second read's DLD line: what the first read brought is kept and
// the user told, as for a line lost.
TEST_F(DownloadVerifyTest, ASecondReadTheLoggerRefusesEndsTheDownloadWithTheFirst) {
    const auto stored = sim::makeSampleRecordLines(50, 6);
    rig.logger.setRecords(stored);
    download.DOWNLOAD_Click();
    for (int guard = 0; guard < 4000 && !engine.DownloadActive; ++guard) rig.run(10);
    rig.logger.addLineFault("DLD", sim::LineFault::Silent, 100);
    ASSERT_TRUE(untilEnded());
    EXPECT_EQ(download.state(), State::Partial);
    EXPECT_EQ(tmp.read("data.txt"), fileOf(stored));
    EXPECT_EQ(download.unsettledLines().count, stored.size());
    bool told = false;
    for (const auto& box : rig.dialogs.shown) {
        told = told || box.text.starts_with(
                           "The Keldervox did not take read 2 of 2 of the "
                           "download.\r50 records written to ");
    }
    EXPECT_TRUE(told) << rig.dialogs.last().text;
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
}

}  // namespace
}  // namespace kv::test
