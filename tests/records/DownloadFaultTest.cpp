// Faults over a running download, one table: the user's other actions, a name typed meanwhile,
// a full disk with Replace and with Append and the retry after it, and the logger going away.
// In every case that ends in success the data file is, byte for byte, what the logger sent.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/MainTick.h"
#include "records/RecordsTestUtil.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

using State = RecordDownload::State;

constexpr int kRecords = 40;
constexpr auto kWaitText = "Please wait until the download has finished.";

// A small file system of its own, so that a disk can really be full (root only; skipped where
// it cannot be made).
class SmallDisk {
public:
    SmallDisk(const fs::path& at, std::size_t kilobytes) : at_(at) {
        fs::create_directories(at_);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount(at_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Takes all free room but `leave` bytes.
    void fill(std::size_t leave) {
        std::ofstream out(at_ / "filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (fs::space(at_).available > leave + block.size())
            out.write(block.data(), block.size());
        out.flush();
    }
    void free() { fs::remove(at_ / "filler"); }

private:
    fs::path at_;
    bool mounted_ = false;
};

class DownloadFaultTest : public RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        engine.CtsPresent = true;  // the main tick has seen the logger attached
    }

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

// Damaged lines are written as received, and counted with the viewer's reader.
TEST_F(DownloadFaultTest, LinesThatDoNotReadAsRecordsAreCounted) {
    startDownload();
    std::string damaged = record(3);
    damaged.erase(10, 1);  // a character lost on the line
    receive(record(1) + record(2) + damaged + "\r" + "0004,01 garbage\r\x04");
    EXPECT_EQ(download.damagedCount(), 2u);  // the blank line is none
    EXPECT_EQ(dialogs.last().text, "Data Download Complete\r5 records written to " +
                                       tmp.name("data.txt") + ".\r2 lines do not read as records.");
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
