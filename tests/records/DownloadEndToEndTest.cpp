#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "records/DownloadedTitles.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The program against the virtual logger on virtual time. The logger streams faster than a real
// one (a tenth of the character time, records back to back) so that 12,000 records take
// seconds; the program sees the same stream, only denser.
class DownloadEndToEndTest : public ::testing::Test {
protected:
    static sim::LoggerConfig config() {
        sim::LoggerConfig c;
        c.charTimeUs = 100;
        c.recordPeriodMs = 1;
        return c;
    }

    void SetUp() override {
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(rig.settle());
        ASSERT_TRUE(engine.SetupLoaded);
        f.txtfilename.text = tmp.name("data.txt");
    }

    void run(int64_t ms) { rig.run(ms); }
    // Until the DLD line has been accepted and the download has ended.
    void untilDownloadEnds() {
        for (int guard = 0; guard < 400 && !engine.DownloadActive; ++guard) run(10);
        ASSERT_TRUE(engine.DownloadActive);
        for (int guard = 0; guard < 200000 && engine.DownloadActive; ++guard) run(10);
        ASSERT_FALSE(engine.DownloadActive);
    }
    static std::string fileOf(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\r\n";
        return out;
    }
    void choose(OptionButton& mode) {
        for (auto* o : {&f.ALLRECORDS, &f.SEQUENTIALLY, &f.SELECTEDCURVE}) o->value = o == &mode;
    }

    VirtualLoggerRig rig{config()};
    sim::VirtualLogger& logger = rig.logger;
    sim::SimSerialPort& port = rig.port;
    FakeDialogs& dialogs = rig.dialogs;
    Engine& engine = rig.engine;
    Form& f = engine.form;
    RecordDownload& download = engine.records.download;
    TempFolder tmp;
};

TEST_F(DownloadEndToEndTest, TwelveThousandRecordsInEachModeEqualWhatTheLoggerHolds) {
    // Groups 1 to 3 interleaved, and 12,000 of group 11 among them for the group mode.
    std::vector<std::string> stored = sim::makeSampleRecordLines(12000, 5);
    std::vector<std::string> group11;
    for (int i = 0; i < 12000; ++i) {
        sim::LoggerRecord r;
        r.number = i + 1;
        r.group = 11;
        r.value = i * 0.5;
        group11.push_back(sim::formatRecordLine(r));
        stored.insert(stored.begin() + 2 * i + 1, group11.back());
    }
    logger.setRecords(stored);

    choose(f.ALLRECORDS);
    download.DOWNLOAD_Click();
    untilDownloadEnds();
    EXPECT_EQ(download.DownloadCount, stored.size());
    EXPECT_EQ(tmp.read("data.txt"), fileOf(stored));

    std::vector<std::string> sorted = stored;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return sim::recordLineGroup(a) < sim::recordLineGroup(b);
    });
    choose(f.SEQUENTIALLY);
    dialogs.answers = {Dialogs::Answer::Ok};  // the file exists now
    download.DOWNLOAD_Click();
    untilDownloadEnds();
    EXPECT_EQ(tmp.read("data.txt"), fileOf(sorted));

    choose(f.SELECTEDCURVE);
    f.cmbCURVE.listIndex = 10;
    dialogs.answers = {Dialogs::Answer::Ok};
    download.DOWNLOAD_Click();
    untilDownloadEnds();
    EXPECT_EQ(logger.acceptedLines().back(), "DLD A");
    EXPECT_EQ(download.DownloadCount, 12000u);
    EXPECT_EQ(tmp.read("data.txt"), fileOf(group11));
    EXPECT_EQ(port.overrunBytes(), 0u);
}

// The titles of the groups read from the logger name the records of the file just downloaded,
// and of no other file.
TEST_F(DownloadEndToEndTest, TheFileJustDownloadedIsNamedWithTheLoggersTitles) {
    logger.memory().loadFactorySettings();
    logger.setRecords(sim::makeSampleRecordLines(20, 1));
    f.cmbCurveNum.listIndex = 2;
    engine.groups.cmbCurveNum_Click();
    ASSERT_TRUE(rig.settle());
    download.DOWNLOAD_Click();
    untilDownloadEnds();
    const std::map<int, std::string> titles{{3, "Group 3"}};
    EXPECT_EQ(DownloadedTitles(engine, tmp.name("data.txt")), titles);
    EXPECT_EQ(DownloadedTitles(engine, tmp.name("./data.txt")), titles);
    tmp.write("other.txt", "");
    EXPECT_TRUE(DownloadedTitles(engine, tmp.name("other.txt")).empty());
}

TEST_F(DownloadEndToEndTest, CancelledDownloadSavesExactlyTheLinesReceived) {
    const auto stored = sim::makeSampleRecordLines(3000, 9);
    logger.setRecords(stored);
    download.DOWNLOAD_Click();
    for (int guard = 0; guard < 20000 && download.DownloadCount < 500; ++guard) run(10);
    ASSERT_TRUE(engine.DownloadActive);
    // Lines still on their way while the question is open are received too.
    dialogs.whileOpen = [this](const FakeDialogs::Shown& box) {
        if (box.title == "Save Records?") run(200);
    };
    dialogs.answers = {Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    const std::size_t received = download.DownloadCount;
    EXPECT_LT(received, stored.size());
    EXPECT_EQ(tmp.read("data.txt"),
              fileOf({stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(received)}));
    run(2000);
    EXPECT_EQ(download.DownloadCount, received);  // the logger has stopped
    EXPECT_EQ(logger.mode(), sim::VirtualLogger::Mode::Command);
}

TEST_F(DownloadEndToEndTest, UnwritableFileAtTheEndLosesNothing) {
    const auto stored = sim::makeSampleRecordLines(400, 3);
    logger.setRecords(stored);

    // The folder gone by the end of the download; saved under another name.
    fs::create_directory(tmp.path("stick"));
    f.txtfilename.text = tmp.name("stick/data.txt");
    download.DOWNLOAD_Click();
    for (int guard = 0; guard < 400 && !engine.DownloadActive; ++guard) run(10);
    fs::remove_all(tmp.path("stick"));
    untilDownloadEnds();
    EXPECT_EQ(dialogs.shown.at(1).title, "File Error 76 c");
    ASSERT_TRUE(download.holdsUnsavedLines());
    f.txtfilename.text = tmp.name("elsewhere.txt");
    download.butDLDsave_Click();
    EXPECT_EQ(tmp.read("elsewhere.txt"), fileOf(stored));

    // The folder gone by the end of the download; saved to the same name once it is back.
    fs::create_directory(tmp.path("card"));
    f.txtfilename.text = tmp.name("card/data.txt");
    dialogs.shown.clear();
    download.DOWNLOAD_Click();
    for (int guard = 0; guard < 400 && !engine.DownloadActive; ++guard) run(10);
    fs::remove_all(tmp.path("card"));
    untilDownloadEnds();
    EXPECT_EQ(dialogs.shown.at(1).title, "File Error 76 c");
    ASSERT_TRUE(download.holdsUnsavedLines());
    fs::create_directory(tmp.path("card"));
    download.butDLDsave_Click();
    EXPECT_EQ(tmp.read("card/data.txt"), fileOf(stored));
}

TEST_F(DownloadEndToEndTest, DeletionEmptiesTheLogger) {
    logger.setRecords(sim::makeSampleRecordLines(20, 1));
    engine.records.CLEAR_Click();
    engine.records.butDoClrRec_Click();
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(logger.records().empty());
    download.DOWNLOAD_Click();
    untilDownloadEnds();
    EXPECT_EQ(download.DownloadCount, 0u);
    EXPECT_EQ(tmp.read("data.txt"), "");
}

}  // namespace
}  // namespace kv::test
