#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "sim/RecordLines.h"
#include "support/MemoryHistoryStore.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// The program asked to end by a signal, while an operation holds the line: what it stops, what
// it keeps and where, and when the program may end.
class StopForExitTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    StopForExitTest() : VirtualLoggerRig(LinearSensor()) {}

    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.history.store = &store;
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
    }
    void TearDown() override { engine.history.store = nullptr; }

    void startDownload(const std::string& file) {
        logger.setRecords(sim::makeSampleRecordLines(3000, 7));
        ASSERT_TRUE(engine.records.download.StartDownload(file, DownloadMode::AllAsStored, 1, false));
        for (int guard = 0; guard < 3000 && engine.records.download.DownloadCount < 20; ++guard) {
            run(10);
        }
        ASSERT_GE(engine.records.download.DownloadCount, 20u);
        ASSERT_EQ(engine.xmt.LineOwner(), LineUser::Download);
    }
    void chooseGroup(int n) {
        engine.form.tabControl.tab = 2;
        run(200);
        engine.form.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
    }
    bool exitsWithin(int ms) {
        for (int t = 0; t < ms; t += 10) {
            engine.StopForExit();
            if (engine.MayExitNow()) return true;
            run(10);
        }
        return false;
    }

    TempFolder folder;
    MemoryHistoryStore store;
};

TEST_F(StopForExitTest, ADownloadIsStoppedAndWhatArrivedIsWritten) {
    startDownload(folder.name("records.txt"));
    const std::string said = engine.StopForExit();
    EXPECT_EQ(said, "the download was stopped; the records received are in " +
                        folder.name("records.txt"));
    EXPECT_TRUE(exitsWithin(1000));
    const std::string text = folder.read("records.txt");
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')),
              engine.records.download.DownloadCount);
    EXPECT_EQ(engine.records.download.state(), RecordDownload::State::Partial);
    // No box waits for an answer: the window is going away.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
}

// The data file's folder went away during the download: the records go beside the file, else
// to the temporary folder, and the program says where.
TEST_F(StopForExitTest, RecordsThatCannotGoToTheirFileAreKeptInTheTemporaryFolder) {
    const std::string temporary = folder.name("tmp");
    std::filesystem::create_directory(temporary);
    std::filesystem::create_directory(folder.path("card"));
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    startDownload(folder.name("card/records.txt"));
    std::filesystem::remove_all(folder.path("card"));  // the memory card pulled out
    const std::string said = engine.StopForExit();
    if (oldTmp) {
        ::setenv("TMPDIR", keptTmp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    const std::string partial = temporary + "/records.txt.partial";
    EXPECT_NE(said.find("the records received are in " + partial), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_FALSE(engine.records.download.holdsUnsavedLines());
    EXPECT_TRUE(exitsWithin(1000));
}

// An equation stops after the line in flight; the history keeps what the logger took.
TEST_F(StopForExitTest, AnEquationStopsAfterTheLineInFlightAndIsRecorded) {
    chooseGroup(2);
    engine.groups.StartGainSetWalk(1);  // read whole: the chain starts at once
    ASSERT_TRUE(settle());
    chooseGroup(2);
    Form& f = engine.form;
    f.txtOrder3.text = "0";
    f.txtOrder2.text = "0";
    f.txtOrder1.text = "0.25";
    f.txtOrder0.text = "1.5";
    engine.groups.SendEquation();
    ASSERT_TRUE(runUntilCoefficientsAccepted(1));
    EXPECT_EQ(engine.StopForExit(), "the equation stops after the line in flight. ");
    EXPECT_TRUE(exitsWithin(3000));
    ASSERT_EQ(store.entries.size(), 1u);
    const auto& c = std::get<history::Calibration>(store.entries[0].detail);
    EXPECT_FALSE(c.complete);
    EXPECT_GE(c.linesAccepted, 1);
    EXPECT_LT(c.linesAccepted, 4);
}

// While the history still reads the group, nothing of the equation has gone: it is not sent.
TEST_F(StopForExitTest, AnEquationWhoseGroupIsStillBeingReadIsNotSent) {
    chooseGroup(2);
    engine.form.txtOrder1.text = "0.25";
    engine.groups.txtOrder_Enter(1);
    ASSERT_TRUE(engine.survey.Running());
    EXPECT_EQ(engine.StopForExit(), "the equation was not sent. ");
    EXPECT_TRUE(exitsWithin(3000));
    for (const auto& l : logger.acceptedLines()) EXPECT_FALSE(l.starts_with("SCV ")) << l;
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(StopForExitTest, NothingRunningEndsAtOnce) {
    EXPECT_EQ(engine.StopForExit(), "");
    EXPECT_TRUE(engine.MayExitNow());
}

}  // namespace
}  // namespace kv::test
