// Faults over a running download, one table: the user's other actions, a name typed meanwhile,
// a full disk with Replace and with Append and the retry after it, and the logger going away.
// In every case that ends in success the data file is, byte for byte, what the logger sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/MainTick.h"
#include "records/RecordsTestUtil.h"
#include "support/SmallDisk.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

using State = RecordDownload::State;

constexpr int kRecords = 40;
constexpr auto kWaitText = "Please wait until the download has finished.";

class DownloadFaultTest : public RecordsFixture {
protected:
    void SetUp() override { RecordsFixture::SetUp(); }

    // The records the logger sends, and the file they make.
    static std::string sent(int from, int to) {
        std::string text;
        for (int n = from; n <= to; ++n) text += record(n);
        return text;
    }
    static std::string written(int from, int to) {
        std::string text;
        for (int n = from; n <= to; ++n) {
            std::string line = record(n);
            line.pop_back();
            text += line + "\r\n";
        }
        return text;
    }
    std::size_t shown(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& box : dialogs.shown) n += box.text == text;
        return n;
    }
};

// While a download runs, no other action may send a line, a CR or Ctrl-C, or empty the input:
// each says so once, its control shows what it showed, and not a record is lost or cut.
TEST_F(DownloadFaultTest, EveryOtherOperationWaitsForTheDownload) {
    engine.groups.InitialiseLists();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> asBefore;
    };
    const Case cases[] = {
        {"group choice",
         [this] {
             f.cmbQCch.listIndex = 2;
             f.cmbCurveNum.listIndex = 5;
             engine.groups.cmbCurveNum_Click();
         },
         [this] { return f.cmbCurveNum.listIndex == 2; }},
        {"gain choice",
         [this] {
             f.cmbGain.listIndex = 1;
             engine.groups.cmbGain_Click();
         },
         [this] { return f.cmbGain.listIndex == 0; }},
        {"settings save OK", [this] { engine.settingsSave.Command3_Click(); }, [] { return true; }},
        {"settings load OK", [this] { engine.settingsLoad.butContinueSUF_Click(); },
         [] { return true; }},
        {"deletion",
         [this] {
             engine.records.CLEAR_Click();
             engine.records.butDoClrRec_Click();
         },
         [this] { return f.frmClrCaution.visible; }},
        {"upgrade OK", [this] { engine.firmware.butContinueUpgrade_Click(); }, [] { return true; }},
        {"hidden Reset", [this] { engine.hidden.Handle("Reset"); },
         [this] { return !engine.SNstring.empty(); }},
        {"hidden NewKVOS", [this] { engine.hidden.Handle("NewKVOS"); },
         [this] { return !f.frmUpgrade.visible; }},
        {"readings chosen", [this] { engine.sensor.OptAutoGather_Click(); },
         [this] { return f.optManualGather.value && !engine.ReadingsOn; }},
        {"calibration tab",
         [this] {
             f.frmDataPointCreator.visible = true;
             f.OptAutoGather.value = true;
             f.tabControl.tab = MainTick::kCalibrationTab;
             tick1();
         },
         [this] { return !engine.ReadingsOn; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(tmp.path("data.txt"));
        dialogs.shown.clear();
        startDownload();
        const std::size_t afterDc1 = port.written.size();
        receive(sent(1, 20) + record(21).substr(0, 12));
        c.act();
        EXPECT_EQ(shown(kWaitText), 1u);
        EXPECT_TRUE(c.asBefore());
        EXPECT_EQ(port.written.substr(afterDc1), "");  // no CR, no Ctrl-C, no line
        receive(record(21).substr(12) + sent(22, kRecords) + "\x04");
        EXPECT_EQ(tmp.read("data.txt"), written(1, kRecords));
        EXPECT_EQ(download.state(), State::Saved);
        f.frmClrCaution.visible = false;
        f.frmUpgrade.visible = false;
        f.tabControl.tab = MainTick::kRecordsTab;
        tick1();
    }
}

// A name typed into the box mid-download changes nothing: the box is read-only, and the file
// checked at "DOWNLOAD" is the one written, without a question about the other one.
TEST_F(DownloadFaultTest, ANameTypedMidDownloadIsNotWritten) {
    tmp.write("other.txt", written(100, 149));
    startDownload();
    EXPECT_TRUE(f.txtfilename.locked);
    EXPECT_FALSE(f.butDLDbrowse.enabled);
    EXPECT_FALSE(f.OptAppend.enabled);
    receive(sent(1, 20));
    f.txtfilename.text = tmp.name("other.txt");
    engine.records.butDLDbrowse_Click();  // refused while the name is fixed
    receive(sent(21, kRecords) + "\x04");
    EXPECT_EQ(tmp.read("data.txt"), written(1, kRecords));
    EXPECT_EQ(tmp.read("other.txt"), written(100, 149));
    EXPECT_EQ(shown("You are about to write to an existing file.\rPlease be sure of the filename."),
              0u);
    EXPECT_FALSE(f.txtfilename.locked);
    EXPECT_EQ(dialogs.texts().back(),
              "Data Download Complete\r40 records written to " + tmp.name("data.txt") + ".");
}

// The disk fills during the download. Replace leaves the old file as it was, Append cuts it back
// to its old length; the records are held, and once there is room again "SAVE Downloaded
// Records" writes them once, with no line doubled or merged with a leftover.
TEST_F(DownloadFaultTest, FullDiskLeavesTheFileAsItWasAndTheRetryWritesOnce) {
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "Append" : "Replace");
        SmallDisk disk(tmp.path(append ? "diskA" : "diskR"), 64);
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
        const std::string name = (tmp.path(append ? "diskA" : "diskR") / "data.txt").string();
        const std::string old = written(900, 909);
        { std::ofstream(name, std::ios::binary) << old; }
        f.txtfilename.text = name;
        f.OptAppend.value = append;
        f.OptReplace.value = !append;
        dialogs.answers = {Dialogs::Answer::Ok};  // the file exists
        disk.fill(2048);
        startDownload();
        // Far more than the room left, in events of ten records.
        for (int n = 1; n <= 400; n += 10) receive(sent(n, n + 9));
        receive("\x04");
        ASSERT_EQ(download.state(), State::Held);
        EXPECT_EQ(dialogs.shown[dialogs.shown.size() - 2].title, "File Error 61 c");
        std::ifstream in(name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
        // No temporary file is left behind.
        for (const auto& entry : fs::directory_iterator(fs::path(name).parent_path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".data.txt")) << entry.path();
        }

        disk.free();
        dialogs.answers = {Dialogs::Answer::Ok};
        download.butDLDsave_Click();
        EXPECT_EQ(dialogs.last().text, "Downloaded Records Saved");
        std::ifstream again(name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}),
                  (append ? old : std::string()) + written(1, 400));
        dialogs.shown.clear();
    }
}

// A full disk under a file that did not exist: no empty file is left where it was to be.
TEST_F(DownloadFaultTest, AFullDiskLeavesNoEmptyFile) {
    SmallDisk disk(tmp.path("disk"), 64);
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const std::string name = (tmp.path("disk") / "new.txt").string();
    f.txtfilename.text = name;
    disk.fill(2048);
    startDownload();
    for (int n = 1; n <= 400; n += 10) receive(sent(n, n + 9));
    receive("\x04");
    ASSERT_EQ(download.state(), State::Held);
    EXPECT_FALSE(fs::exists(name));
    for (const auto& entry : fs::directory_iterator(tmp.path("disk"))) {
        EXPECT_EQ(entry.path().filename(), "filler") << entry.path();
    }
}

// The logger goes away (CTS drops): what arrived is written, and the user told where.
TEST_F(DownloadFaultTest, LinkLostWritesWhatArrived) {
    startDownload();
    receive(sent(1, 25) + record(26).substr(0, 10));
    port.ctsLine = false;
    tick1();
    EXPECT_FALSE(engine.DownloadActive);
    EXPECT_EQ(download.state(), State::Partial);
    EXPECT_EQ(tmp.read("data.txt"), written(1, 25));
    EXPECT_EQ(dialogs.last().text,
              "The connection to the Keldervox was lost during the download.\r25 records "
              "written to " +
                  tmp.name("data.txt") + ".");
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_FALSE(f.txtfilename.locked);
}

// Damaged lines are written as received, counted with the viewer's reader and named by their
// line in the file (after the lines an appended file had).
TEST_F(DownloadFaultTest, LinesThatDoNotReadAsRecordsAreCountedAndNamed) {
    std::string damaged = record(3);
    damaged.erase(10, 1);  // a character lost on the line
    const std::string stream = record(1) + record(2) + damaged + "\r" + "0004,01 garbage\r\x04";
    startDownload();
    receive(stream);
    EXPECT_EQ(download.damagedCount(), 2u);  // the blank line is none
    EXPECT_EQ(download.damagedLines().listed, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(dialogs.last().text, "Data Download Complete\r5 records written to " +
                                       tmp.name("data.txt") + ".\r2 lines do not read as records.");

    // Appended to the file's five lines (its last without a line end).
    tmp.write("data.txt", written(1, 4) + "0005");
    f.OptAppend.value = true;
    f.OptReplace.value = false;
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(stream);
    EXPECT_EQ(download.damagedLines().listed, (std::vector<std::size_t>{8, 10}));
}

// A download cut short by the line or by a stop (the command line's time limit, a signal) never
// replaces a file with content: its lines go beside it, numbered when that name is taken, and
// the message says where. Without content, or appending, the file takes them as before.
TEST_F(DownloadFaultTest, ACutDownloadNeverReplacesAFileWithContent) {
    const std::string old = written(900, 929);
    struct Case {
        const char* what;
        bool append;
        bool content;
        bool lineLost;  // else stopped
        const char* keptIn;
        std::string expectedFile;
    };
    const Case cases[] = {
        {"line lost over content", false, true, true, "data.partial.txt", old},
        {"stopped over content", false, true, false, "data.partial-2.txt", old},
        {"line lost, no file", false, false, true, "data.txt", written(1, 10)},
        {"line lost, appending", true, true, true, "data.txt", old + written(1, 10)},
        {"stopped, appending", true, true, false, "data.txt", old + written(1, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tmp.path("data.txt"));
        if (c.content) tmp.write("data.txt", old);
        f.OptAppend.value = c.append;
        f.OptReplace.value = !c.append;
        dialogs.shown.clear();
        dialogs.answers = {Dialogs::Answer::Ok};
        // The logger back, and identified again.
        port.ctsLine = true;
        loggerIdentified();
        startDownload();
        receive(sent(1, 10) + record(11).substr(0, 20));
        if (c.lineLost) {
            port.ctsLine = false;
            tick1();
        } else {
            download.StopAndSave();
        }
        EXPECT_EQ(download.state(), State::Partial);
        EXPECT_EQ(tmp.read("data.txt"), c.expectedFile);
        EXPECT_EQ(download.writtenTo(), tmp.name(c.keptIn));
        EXPECT_EQ(tmp.read(c.keptIn),
                  c.keptIn == std::string("data.txt") ? c.expectedFile : written(1, 10));
        if (!c.lineLost) continue;
        std::string said =
            "The connection to the Keldervox was lost during the download.\r10 "
            "records written to " +
            tmp.name(c.keptIn) + ".";
        if (download.keptBeside()) said += "\r" + tmp.name("data.txt") + " was left as it was.";
        EXPECT_EQ(dialogs.last().text, said);
    }
}

// The user's own "CANCEL": Yes still writes the file, Replace truncating it, after the question
// has said so where the file has content.
TEST_F(DownloadFaultTest, CancelSaysThatAFileWithContentWillBeReplaced) {
    const std::string question =
        "Would you like the currently collected\rrecords written to the "
        "file?";
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "Append" : "Replace");
        tmp.write("data.txt", written(900, 929));
        f.OptAppend.value = append;
        f.OptReplace.value = !append;
        dialogs.answers = {Dialogs::Answer::Ok};
        startDownload();
        receive(sent(1, 20));
        dialogs.answers = {Dialogs::Answer::Yes};
        download.butDLDcancel_Click();
        ASSERT_GE(dialogs.shown.size(), 2u);
        const auto& asked = dialogs.shown[dialogs.shown.size() - 2];
        EXPECT_EQ(asked.title, "Save Records?");
        EXPECT_EQ(asked.text, append ? question
                                     : question + "\r" + tmp.name("data.txt") +
                                           " will be replaced by the 20 lines received so far.");
        EXPECT_EQ(tmp.read("data.txt"), (append ? written(900, 929) : "") + written(1, 20));
        EXPECT_FALSE(download.keptBeside());
    }
    // No file yet: nothing to replace, the question as it always was.
    std::filesystem::remove(tmp.path("data.txt"));
    f.OptAppend.value = false;
    f.OptReplace.value = true;
    startDownload();
    receive(sent(1, 3));
    dialogs.answers = {Dialogs::Answer::No};
    download.butDLDcancel_Click();
    EXPECT_EQ(dialogs.last().text, question);
    EXPECT_FALSE(std::filesystem::exists(tmp.path("data.txt")));
}

// The deletion's caution says when the records may not all be in a file.
TEST_F(DownloadFaultTest, DeletionCautionTellsHowTheLastDownloadEnded) {
    auto caution = [this] {
        engine.records.CLEAR_Click();
        engine.records.butCancelClrRec_Click();
        const std::string& text = f.txtClrCaution.text;
        const std::string base = RecordsForm{}.txtClrCaution.text;
        return text.substr(base.size());
    };
    EXPECT_EQ(caution(), "No download has been made since the program started.\r\n");
    startDownload();
    receive(record(1));
    dialogs.answers = {Dialogs::Answer::No};
    download.butDLDcancel_Click();
    EXPECT_EQ(caution(),
              "The last download was cancelled and its records were not written to a file.\r\n");
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(record(1));
    dialogs.answers = {Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    EXPECT_EQ(caution(),
              "The last download was cancelled or cut short: its file may not hold every "
              "record.\r\n");
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(record(1) + "\x04");
    EXPECT_EQ(caution(), "");
}

}  // namespace
}  // namespace kv::test
