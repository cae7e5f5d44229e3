#include <gtest/gtest.h>

#include <stdexcept>

#include "records/RecordText.h"
#include "records/RecordsTestUtil.h"

namespace kv::test {
namespace {

class RecordsTabTest : public RecordsFixture {
protected:
    Records& records = engine.records;
};

TEST(RecordText, FilterPrintableKeepsCodes32To126) {
    EXPECT_EQ(FilterPrintable(std::string("a\rb\nc\x04\x7f\x1f~ \x80\xff", 12)), "abc~ ");
    EXPECT_EQ(FilterPrintable(""), "");
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(FilterPrintable(all).size(), 95u);
}

TEST(RecordText, FileTextWritesOnlyTheCountedLines) {
    const std::vector<std::string> lines{"one\r", "\x01\r", "three\r", "stale\r"};
    EXPECT_EQ(RecordFileText(lines, 3), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(RecordFileText(lines, 0), "");
}

TEST_F(RecordsTabTest, StartUpDefaults) {
    startUp();
    EXPECT_EQ(f.cmbCURVE.listCount(), 16);
    EXPECT_EQ(f.cmbCURVE.text(), "1");
    EXPECT_EQ(f.cmbCURVE.items[15].text, "16");
    EXPECT_FALSE(f.cmbCURVE.enabled);
    EXPECT_FALSE(f.txtDLtitle.enabled);
    EXPECT_TRUE(f.ALLRECORDS.value);
    EXPECT_TRUE(f.OptReplace.value);
    EXPECT_FALSE(f.OptAppend.value);
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_FALSE(f.frmClrCaution.visible);
    EXPECT_EQ(engine.records.download.DownloadCount, 0u);
}

TEST_F(RecordsTabTest, EditingTheNameTurnsItWhiteExceptWhileLoading) {
    f.txtfilename.back = kInStep;
    engine.FlagLoad = true;
    records.txtfilename_Change();
    EXPECT_EQ(f.txtfilename.back, kInStep);
    engine.FlagLoad = false;
    records.txtfilename_Change();
    EXPECT_EQ(f.txtfilename.back, kWhite);
}

TEST_F(RecordsTabTest, EnterChecksTheExtension) {
    struct Case {
        const char* name;
        bool accepted;
    };
    for (const Case c : {Case{"river.txt", true}, Case{".txt", true}, Case{"river", false},
                         Case{"a.b", false}, Case{"", false}, Case{"notes.text", false}}) {
        f.txtfilename.text = c.name;
        f.txtfilename.back = kWhite;
        dialogs.shown.clear();
        records.txtfilename_KeyPress_Enter();
        EXPECT_EQ(f.txtfilename.back, c.accepted ? kInStep : kWhite) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(dialogs.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.last().text, "Don't forget the extension");
            EXPECT_EQ(dialogs.last().title, "Entry Error:");
        }
    }
}

class BrowseDialogs : public FakeDialogs {
public:
    std::string title, initial, filter;
    bool fail = false;
    std::optional<std::string> openFile(const std::string& t, const std::string& i,
                                        const std::string& flt) override {
        if (fail) throw std::runtime_error("no dialog");
        title = t;
        initial = i;
        filter = flt;
        return FakeDialogs::openFile(t, i, flt);
    }
};

class RecordsBrowseTest : public ::testing::Test {
protected:
    FakePort port;
    BrowseDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    Form& f = engine.form;
    TempFolder tmp;
};

TEST_F(RecordsBrowseTest, ChosenFileWithContentFillsTheBox) {
    tmp.write("old.txt", "records");
    f.txtfilename.text = "start.txt";
    f.txtfilename.back = kInStep;
    dialogs.files = {tmp.name("old.txt")};
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.title, "Choose File");
    EXPECT_EQ(dialogs.initial, "start.txt");
    EXPECT_EQ(dialogs.filter,
              "Text files (*.txt)|*.txt|Document files (*.doc)|*.doc|Data Files (*.dat)|*.dat|");
    EXPECT_EQ(f.txtfilename.text, tmp.name("old.txt"));
    EXPECT_EQ(f.txtfilename.back, kInStep);
}

TEST_F(RecordsBrowseTest, EmptyFileOrCancelLeavesTheBoxWhite) {
    tmp.write("empty.txt", "");
    f.txtfilename.text = "start.txt";
    dialogs.files = {tmp.name("empty.txt"), std::nullopt};
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"FILE IS EMPTY"}));
    EXPECT_EQ(f.txtfilename.text, "start.txt");
    EXPECT_EQ(f.txtfilename.back, kWhite);
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(f.txtfilename.text, "start.txt");
}

TEST_F(RecordsBrowseTest, DialogFailureAndLoadingGuard) {
    dialogs.fail = true;
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.last().text, "Please Check Filename");
    EXPECT_EQ(dialogs.last().title, "File Error:");

    dialogs.shown.clear();
    engine.FlagLoad = true;
    f.txtfilename.back = kInStep;
    engine.records.butDLDbrowse_Click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(f.txtfilename.back, kInStep);
}

TEST_F(RecordsTabTest, SelectedGroupStartsATitleOnlyFetch) {
    f.ALLRECORDS.value = false;
    f.SELECTEDCURVE.value = true;
    records.SELECTEDCURVE_Click();
    EXPECT_TRUE(f.cmbCURVE.enabled);
    EXPECT_TRUE(f.txtDLtitle.enabled);
    EXPECT_TRUE(engine.TitleOnlyFetch);
    EXPECT_EQ(engine.FetchNum, 1);

    f.SELECTEDCURVE.value = false;
    f.SEQUENTIALLY.value = true;
    records.SEQUENTIALLY_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
    EXPECT_FALSE(f.txtDLtitle.enabled);
}

TEST_F(RecordsTabTest, ChoicesIgnoredWhileLoading) {
    engine.FlagLoad = true;
    records.SELECTEDCURVE_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
    EXPECT_FALSE(engine.TitleOnlyFetch);

    engine.FlagLoad = false;
    records.SELECTEDCURVE_Click();
    engine.TitleOnlyFetch = false;
    engine.FetchNum = 0;
    engine.FlagLoad = true;
    records.ALLRECORDS_Click();
    EXPECT_TRUE(f.cmbCURVE.enabled);  // as stored: ignored while the setup loads

    engine.FlagLoad = false;
    engine.CurveLoad = true;
    records.cmbCURVE_Click();
    EXPECT_FALSE(engine.TitleOnlyFetch);
    engine.CurveLoad = false;
    records.cmbCURVE_Click();
    EXPECT_TRUE(engine.TitleOnlyFetch);
    EXPECT_EQ(engine.FetchNum, 1);

    records.ALLRECORDS_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
}

TEST_F(RecordsTabTest, DeletionAsksFirstAndSendsCsd) {
    records.CLEAR_Click();
    EXPECT_TRUE(f.frmClrCaution.visible);
    EXPECT_TRUE(f.frmClrCaution.enabled);
    EXPECT_EQ(f.txtClrCaution.text,
              "CAUTION\r\nAll records in the Keldervox will be permanently lost.\r\n"
              "Be sure you have downloaded all the records that you wish to retain.\r\n"
              "No download has been made since the program started.\r\n");
    records.butCancelClrRec_Click();
    EXPECT_FALSE(f.frmClrCaution.visible);
    EXPECT_FALSE(f.frmClrCaution.enabled);
    EXPECT_TRUE(port.written.empty());

    records.CLEAR_Click();
    records.butDoClrRec_Click();
    EXPECT_FALSE(f.frmClrCaution.visible);
    untilIdle();
    EXPECT_EQ(logger.lines, (std::vector<std::string>{"CSD"}));
    EXPECT_TRUE(dialogs.shown.empty());  // no message confirms the deletion
}

TEST_F(RecordsTabTest, DeletionInDemoModeKeepsThePanel) {
    engine.DemoMode = true;
    records.CLEAR_Click();
    records.butDoClrRec_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Not available in DEMO MODE"}));
    EXPECT_TRUE(f.frmClrCaution.visible);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(RecordsTabTest, DeletionRefusedByABusyTransmitterClosesThePanel) {
    engine.xmt.SendCommand("BLT 05");
    records.CLEAR_Click();
    records.butDoClrRec_Click();
    EXPECT_FALSE(f.frmClrCaution.visible);
    EXPECT_EQ(dialogs.last().text, "BUSY... Please try again in a moment.");
    untilIdle();
    EXPECT_EQ(logger.count("CSD"), 0);
}

}  // namespace
}  // namespace kv::test
