/*
 * Tests the Records tab of the emulated window: the file name box, the browse dialog, the group
 * choice that reads one group's title, and record deletion. The Engine under test has a fake port,
 * fake dialogs and a virtual clock, and the scripted logger keeps each line it is sent.
 * RecordsWhileTheSettingsAreRead holds the window where the logger's settings are still being
 * read. Tests use it to show what the tab refuses then, and what it does once setupArrives lets
 * the settings in. FilterPrintable and RecordFileText are tested on their own.
 */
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

constexpr const char* kReadingSettings = "Reading the logger's settings";

// The window starts and finds the logger, whose setup block does not come through (it answers
// the block's read with its acceptance mark alone): the window goes on reading its settings.
class RecordsWhileTheSettingsAreRead : public EngineFixture {
protected:
    void SetUp() override {
        // Every command gets the logger's normal reply except the read of the setup block, which
        // is answered with "*" alone, so the settings never finish arriving. An empty line gets no
        // reply.
        logger.afterLine = [this](const std::string& line) {
            if (line == "GED XA00000") return std::string("*");
            return line.empty() ? std::string() : replies(line);
        };
        startUp();
        // Ticks until the window shows it is reading settings. The bound makes a hang fail the
        // assertion instead of looping forever.
        for (int t = 0; t < 3000 && f.lblConnection.caption != kReadingSettings; ++t) run(1);
        ASSERT_EQ(f.lblConnection.caption, kReadingSettings);
        // Clears what start-up sent, so tests see only the lines their own steps send.
        logger.lines.clear();
    }
    // From here on the logger answers as a logger does, its setup block included.
    void setupArrives() {
        logger.afterLine = [this](const std::string& line) {
            return line.empty() ? std::string() : replies(line);
        };
        // Allows up to 6000 ticks for the settings to arrive and the caption to change; settle
        // then lets whatever follows finish.
        for (int t = 0; t < 6000 && f.lblConnection.caption == kReadingSettings; ++t) run(1);
        ASSERT_NE(f.lblConnection.caption, kReadingSettings);
        settle();
        logger.lines.clear();
    }
    ScriptedLogger logger{port};
    Records& records = engine.records;
    Form& f = engine.form;
};

TEST(RecordText, FilterPrintableKeepsCodes32To126) {
    // CR, LF, EOT, DEL, code 31 and the bytes 128 and 255 are dropped, leaving only "abc", "~" and
    // the blank.
    EXPECT_EQ(FilterPrintable(std::string("a\rb\nc\x04\x7f\x1f~ \x80\xff", 12)), "abc~ ");
    EXPECT_EQ(FilterPrintable(""), "");
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // Codes 32 to 126 make 95 characters.
    EXPECT_EQ(FilterPrintable(all).size(), 95u);
}

TEST(RecordText, FileTextWritesOnlyTheCountedLines) {
    const std::vector<std::string> lines{"one\r", "\x01\r", "three\r", "stale\r"};
    // Each counted line is filtered to printable characters and ended with CR LF, so the line
    // holding code 1 becomes an empty line. Lines past the count, such as "stale", are not
    // written.
    EXPECT_EQ(RecordFileText(lines, 3), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(RecordFileText(lines, 0), "");
}

TEST_F(RecordsTabTest, StartUpDefaults) {
    startUp();
    // Sixteen groups are listed as 1 to 16, with 1 chosen. The group box and title stay disabled
    // while All Records is chosen.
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

TEST_F(RecordsWhileTheSettingsAreRead, EditingTheNameTurnsItWhiteOnlyOnceTheyAreIn) {
    // While the settings are being read, editing the name leaves the colour as it was; once they
    // are in, it turns white.
    f.txtfilename.back = kInStep;
    records.txtfilename_Change();
    EXPECT_EQ(f.txtfilename.back, kInStep);
    setupArrives();
    records.txtfilename_Change();
    EXPECT_EQ(f.txtfilename.back, kWhite);
}

TEST_F(RecordsTabTest, EnterChecksTheExtension) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // Only names ending in .txt are accepted, a bare ".txt" included. An accepted name turns the
    // box kInStep with no message; any other leaves it white and shows one Entry Error.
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
        // Throws before storing anything, standing for a dialog that cannot open.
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
    // The engine is built but not started up, and no scripted logger is attached.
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
    // The first click picks the empty file and the second cancels. Neither changes the name, and
    // the cancel adds no message.
    dialogs.files = {tmp.name("empty.txt"), std::nullopt};
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"FILE IS EMPTY"}));
    EXPECT_EQ(f.txtfilename.text, "start.txt");
    EXPECT_EQ(f.txtfilename.back, kWhite);
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(f.txtfilename.text, "start.txt");
}

TEST_F(RecordsBrowseTest, ADialogThatFailsSaysToCheckTheName) {
    dialogs.fail = true;
    engine.records.butDLDbrowse_Click();
    EXPECT_EQ(dialogs.last().text, "Please Check Filename");
    EXPECT_EQ(dialogs.last().title, "File Error:");
}

TEST_F(RecordsWhileTheSettingsAreRead, BrowseOpensNoDialog) {
    f.txtfilename.back = kInStep;
    records.butDLDbrowse_Click();
    // While the settings are being read, browsing shows nothing and keeps the colour.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(f.txtfilename.back, kInStep);
}

// "Selected Group Only" reads the title of the group chosen in this tab, and only the title.
TEST_F(RecordsTabTest, SelectedGroupReadsThatGroupsTitle) {
    logger.afterLine = [this](const std::string& line) {
        return line.empty() ? std::string() : replies(line);
    };
    f.ALLRECORDS.value = false;
    f.SELECTEDCURVE.value = true;
    records.SELECTEDCURVE_Click();
    EXPECT_TRUE(f.cmbCURVE.enabled);
    EXPECT_TRUE(f.txtDLtitle.enabled);
    settle();
    EXPECT_TRUE(f.txtDLtitle.text.starts_with("Group 1 ")) << f.txtDLtitle.text;
    // Choosing Selected Group Only sends one command, the one that reads group 1's title.
    EXPECT_EQ(logger.lines.size(), 1u);  // the title's step alone

    f.SELECTEDCURVE.value = false;
    f.SEQUENTIALLY.value = true;
    records.SEQUENTIALLY_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
    EXPECT_FALSE(f.txtDLtitle.enabled);
}

// While the window reads the logger's settings, or the group editor reads a group, the tab's
// choices read nothing.
TEST_F(RecordsWhileTheSettingsAreRead, ChoicesReadNothingUntilTheyAreInNorWhileAGroupIsRead) {
    // Before the settings are in, these choices neither enable the group box nor send anything
    // other than the repeated settings read.
    records.SELECTEDCURVE_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
    records.ALLRECORDS_Click();
    records.cmbCURVE_Click();
    run(50);
    // The window may ask for its settings again; nothing else is read.
    for (const std::string& line : logger.lines) EXPECT_EQ(line, "GED XA00000");
    EXPECT_EQ(f.txtDLtitle.text, "");

    setupArrives();
    f.ALLRECORDS.value = false;
    f.SELECTEDCURVE.value = true;
    records.SELECTEDCURVE_Click();
    settle();
    f.txtDLtitle.text.clear();
    logger.lines.clear();
    // Group 5 chosen in the group editor, and group 2 in this tab while group 5 is read.
    f.cmbCurveNum.listIndex = 4;
    engine.groups.cmbCurveNum_Click();
    f.cmbCURVE.listIndex = 1;
    records.cmbCURVE_Click();
    settle();
    EXPECT_EQ(f.txtDLtitle.text, "");
    // Afterwards the same choice reads group 2's title.
    logger.lines.clear();
    // Repeating the choice once the read has ended reads group 2's title with a single command.
    records.cmbCURVE_Click();
    settle();
    EXPECT_TRUE(f.txtDLtitle.text.starts_with("Group 2 ")) << f.txtDLtitle.text;
    EXPECT_EQ(logger.lines.size(), 1u);

    f.ALLRECORDS.value = true;
    records.ALLRECORDS_Click();
    EXPECT_FALSE(f.cmbCURVE.enabled);
}

TEST_F(RecordsTabTest, DeletionAsksFirstAndSendsCsd) {
    records.CLEAR_Click();
    EXPECT_TRUE(f.frmClrCaution.visible);
    EXPECT_TRUE(f.frmClrCaution.enabled);
    // The last sentence matches a DownloadCount of 0, as it is at start-up.
    EXPECT_EQ(f.txtClrCaution.text,
              "CAUTION\r\nAll records in the Keldervox will be permanently lost.\r\n"
              "Be sure you have downloaded all the records that you wish to retain.\r\n"
              "No download has been made since the program started.\r\n");
    records.butCancelClrRec_Click();
    EXPECT_FALSE(f.frmClrCaution.visible);
    EXPECT_FALSE(f.frmClrCaution.enabled);
    // Cancelling writes nothing to the port.
    EXPECT_TRUE(port.written.empty());

    records.CLEAR_Click();
    records.butDoClrRec_Click();
    EXPECT_FALSE(f.frmClrCaution.visible);
    untilIdle();
    // Confirming sends CSD alone, once untilIdle has let the transmitter run.
    EXPECT_EQ(logger.lines, (std::vector<std::string>{"CSD"}));
    EXPECT_TRUE(dialogs.shown.empty());  // no message confirms the deletion
}

TEST(RecordsDemoTest, DeletionInDemoModeKeepsThePanel) {
    FakePortWindow w;
    w.startUpInDemoMode();
    Records& records = w.engine.records;
    Form& f = w.engine.form;
    FakeDialogs& dialogs = w.dialogs;
    FakePort& port = w.port;
    records.CLEAR_Click();
    records.butDoClrRec_Click();
    // In demo mode the only effect is the message: the panel stays open and nothing is written.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Not available in DEMO MODE"}));
    EXPECT_TRUE(f.frmClrCaution.visible);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(RecordsTabTest, DeletionRefusedByABusyTransmitterClosesThePanel) {
    // The command sent first keeps the transmitter busy, so the deletion is refused with a
    // message, the panel closes and CSD is never sent.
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
