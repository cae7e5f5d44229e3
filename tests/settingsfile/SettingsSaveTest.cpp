// Saving a logger's settings: the file for a known logger, the choices of the panel, and what
// happens when the file stops taking lines.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "settingsfile/SettingsFileFormat.h"
#include "settingsfile/SettingsRig.h"

namespace kv::test {
namespace {

using sim::LoggerMemory;

// Group 3 of the known logger: a title, units, a sampling, three gain ranges reversed, and a
// coefficient per slot whose last byte is its slot number, so the order of the lines shows.
void ProgramGroup3(LoggerMemory& m) {
    const uint32_t base = LoggerMemory::infoBase(2);
    m.setText(base + LoggerMemory::kInfoTitle, "Amazon River Mud", LoggerMemory::kTitleLength);
    m.setText(base + LoggerMemory::kInfoUnits, "mg/l", LoggerMemory::kUnitsLength);
    m.set(base + LoggerMemory::kInfoSampling, 0x35);
    m.set(base + LoggerMemory::kInfoGainConfig, 0x38);
    const uint8_t gains[] = {0x01, 0x0A, 0x64, 0x00};
    for (uint32_t i = 0; i < 4; ++i) m.set(base + LoggerMemory::kInfoGains + i, gains[i]);
    for (int gain = 0; gain < 4; ++gain) {
        for (int order = 0; order < 4; ++order) {
            const uint32_t a = LoggerMemory::coefficientAddress(2, gain, order);
            for (uint32_t i = 0; i < 4; ++i) m.set(a + i, 0);
            m.set(a + 4, static_cast<uint8_t>(gain * 4 + order));
        }
    }
}

// The group reads the logger carried out. A read repeated at once is one read answered twice:
// the CR that abandons whatever was in flight when the save starts is echoed into the first
// reply on virtual time, where the 0.1 s pause after it does not pass.
std::vector<std::string> GroupReads(const sim::VirtualLogger& logger) {
    std::vector<std::string> reads;
    for (const std::string& l : logger.acceptedLines()) {
        if (!l.starts_with("GED XA6")) continue;
        if (!reads.empty() && reads.back() == l) continue;
        reads.push_back(l);
    }
    return reads;
}

class SettingsSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramGroup3(r.logger.memory());
        ASSERT_TRUE(r.startUp());
    }
    std::vector<std::string> lines(const std::string& leaf) { return SplitLines(r.tmp.read(leaf)); }
    std::vector<std::string> headings(const std::string& leaf) {
        std::vector<std::string> found;
        for (const std::string& l : lines(leaf)) {
            if (l.starts_with("Group # ")) found.push_back(l.substr(8));
        }
        return found;
    }

    SettingsRig r;
    Form& f = r.form;
    SettingsSave& save = r.engine.settingsSave;
};

TEST_F(SettingsSaveTest, OneGroupWithSetupIsTheHandCheckedFile) {
    EXPECT_EQ(f.lblKeldervox.caption.substr(16, 7), "2900000");
    r.save(r.tmp.name("one.txt"), false, 3, 3, true);
    ASSERT_TRUE(r.untilSaved());
    const std::string expected =
        "(Keldervox Setup File.  DO NOT move or modify this line.)\r\n"
        "Settings from Keldervox S/N 2900000  02/03/24\r\n"
        "\r\n"
        "Group # 3\r\n"
        "STT 2 mg/l Amazon River Mud\r\n"
        "SCV 2F 000000000F\r\nSCV 2E 000000000E\r\nSCV 2D 000000000D\r\nSCV 2C 000000000C\r\n"
        "SCV 2B 000000000B\r\nSCV 2A 000000000A\r\nSCV 29 0000000009\r\nSCV 28 0000000008\r\n"
        "SCV 27 0000000007\r\nSCV 26 0000000006\r\nSCV 25 0000000005\r\nSCV 24 0000000004\r\n"
        "SCV 23 0000000003\r\nSCV 22 0000000002\r\nSCV 21 0000000001\r\nSCV 20 0000000000\r\n"
        "SGV 2 01 0A 64 00 R\r\n"
        "NOS 235\r\n"
        "\r\n"
        "SOV C2\r\n"
        "WRM 050\r\n"
        "BLT 010\r\n"
        "TBW 00:10:00\r\n"
        "RST T\r\n"
        "\r\n";
    EXPECT_EQ(r.tmp.read("one.txt"), expected);
    EXPECT_EQ(r.dialogs.last().text, "Done Saving Settings");
    EXPECT_EQ(r.dialogs.last().title, "File Message:");
    // 18 reads for the group, nothing else read.
    EXPECT_EQ(GroupReads(r.logger).size(), 18u);
    // The next save from the panel appends and leaves the setup lines out.
    EXPECT_FALSE(f.frmSS.visible);
    EXPECT_TRUE(f.optSSappend.value);
    EXPECT_FALSE(f.optSSreplace.value);
    EXPECT_TRUE(f.optSSno.value);
    EXPECT_FALSE(f.optSSyes.value);
    EXPECT_EQ(r.engine.SaveGroup, 0);
    EXPECT_FALSE(r.engine.CurveLoad);
    EXPECT_TRUE(f.cmbCurveNum.enabled);
}

TEST_F(SettingsSaveTest, AllSettingsWritesSixteenGroupsAndTheSetupLines) {
    r.save(r.tmp.name("all.txt"));
    EXPECT_EQ(save.groupsSaved().size(), 0u);
    EXPECT_FALSE(f.cmbCurveNum.enabled);
    ASSERT_TRUE(r.untilSaved());
    std::vector<std::string> expected;
    for (int g = 1; g <= 16; ++g) expected.push_back(std::to_string(g));
    EXPECT_EQ(headings("all.txt"), expected);
    const std::vector<std::string> all = lines("all.txt");
    // Per group: heading, STT, 16 SCV, SGV, NOS, and an empty line between sections.
    EXPECT_EQ(all.size(), 3u + 16 * 20 + 15 + 1 + 6);
    EXPECT_EQ(all[all.size() - 6], "SOV C2");
    EXPECT_EQ(all[all.size() - 2], "RST T");
    EXPECT_EQ(save.linesWritten(), static_cast<int>(all.size()));
    EXPECT_EQ(GroupReads(r.logger).size(), 288u);
}

TEST_F(SettingsSaveTest, SelectedRangesRunDownwardsAndLeaveSetupOutWithNo) {
    r.save(r.tmp.name("down.txt"), false, 10, 3, false);
    ASSERT_TRUE(r.untilSaved());
    EXPECT_EQ(headings("down.txt"),
              (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3"}));
    EXPECT_EQ(save.groupsSaved(), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3}));
    // No setup lines: the last group's sampling line, then one empty line.
    EXPECT_TRUE(r.tmp.read("down.txt").ends_with("NOS 235\r\n\r\n"));
}

TEST_F(SettingsSaveTest, AppendingAddsNoHeaderAndAnEmptyDescriptorWritesNothing) {
    r.save(r.tmp.name("s.txt"), false, 3, 3, false);
    ASSERT_TRUE(r.untilSaved());
    const std::string first = r.tmp.read("s.txt");

    // The panel now stands at "Append"; the existing valid file proposes a new descriptor.
    save.btnSendAll_Click();
    f.txtSSfilename.text = r.tmp.name("s.txt");
    save.CheckSSFile();
    save.Option6_Click();
    EXPECT_TRUE(f.frmSSIfExist.enabled);
    EXPECT_EQ(f.txtSSfilename.back, kInStep);
    f.optSSappend.value = true;
    f.optSSreplace.value = false;
    save.optSSappend_Click();
    EXPECT_EQ(f.Label16.caption, "New Addition Descriptor: (Embedded in file. Change as desired.)");
    f.Combo1.listIndex = 4;
    f.Combo2.listIndex = 4;
    f.txtSSwindow.text.clear();
    r.dialogs.answers.push_back(Dialogs::Answer::Ok);
    save.Command3_Click();
    EXPECT_EQ(r.dialogs.last().text,
              "You are about to write to an existing file.\rPlease be sure of the filename.");
    EXPECT_EQ(r.dialogs.last().title, "File Warning!");
    ASSERT_TRUE(r.untilSaved());
    const std::string both = r.tmp.read("s.txt");
    ASSERT_TRUE(both.starts_with(first));
    EXPECT_TRUE(both.substr(first.size()).starts_with("Group # 5\r\nSTT 4 "));
}

TEST_F(SettingsSaveTest, AFileThatIsNotASettingsFileGivesItsTextAsTheDescriptor) {
    r.tmp.write("notes.txt", "my notes\r\n");
    save.btnSendAll_Click();
    f.txtSSfilename.text = r.tmp.name("notes.txt");
    save.CheckSSFile();
    EXPECT_EQ(f.txtSSwindow.text, "(Not a valid Keldervox setup file)");
    EXPECT_EQ(f.Label16.caption, "Error Message:");

    // "Append": no header, the text as the descriptor, after the file's last line.
    save.optSSappend_Click();
    save.Option6_Click();
    f.Combo1.listIndex = 2;
    f.Combo2.listIndex = 2;
    r.dialogs.answers.push_back(Dialogs::Answer::Ok);
    save.Command3_Click();
    ASSERT_TRUE(r.untilSaved());
    EXPECT_TRUE(
        r.tmp.read("notes.txt")
            .starts_with("my notes\r\n(Not a valid Keldervox setup file)\r\n\r\nGroup # 3"));

    // "Replace": the header first. Cancelling the question writes nothing.
    save.btnSendAll_Click();
    f.txtSSfilename.text = r.tmp.name("notes.txt");
    save.optSSreplace_Click();
    const std::string before = r.tmp.read("notes.txt");
    r.dialogs.answers.push_back(Dialogs::Answer::Cancel);
    save.Command3_Click();
    EXPECT_EQ(r.dialogs.last().text,
              "You are about to write over, an existing file.\rPlease be sure of the filename.");
    EXPECT_FALSE(save.running());
    EXPECT_EQ(r.tmp.read("notes.txt"), before);
}

TEST_F(SettingsSaveTest, OpeningTheSaveIsRefusedWhereTheLoggerCannotSaveOrIsNotRead) {
    const std::string name = r.tmp.name("x.txt");
    r.engine.FirmwareVersion = 1.05;
    save.btnSendAll_Click();
    EXPECT_EQ(r.dialogs.last().title, "OS Upgrade Warning:");
    EXPECT_FALSE(f.frmSS.visible);
    r.engine.FirmwareVersion = 3.16;
    r.engine.SetupLoaded = false;
    save.btnSendAll_Click();
    EXPECT_EQ(r.dialogs.last().text, "Please wait for Displays to finish Updating.");
    EXPECT_FALSE(f.frmSS.visible);
    r.engine.SetupLoaded = true;
    save.btnSendAll_Click();
    EXPECT_TRUE(f.frmSS.visible);
    EXPECT_EQ(f.txtSSfilename.text, "./KVSU9000.txt");
    EXPECT_FALSE(f.frmSSIfExist.enabled);  // no such file
    EXPECT_EQ(f.txtSSwindow.text, "Settings from Keldervox S/N 2900000  02/03/24");

    // A name the rule refuses writes nothing.
    f.txtSSfilename.text = r.tmp.name("x.doc");
    save.Command3_Click();
    EXPECT_EQ(r.dialogs.last().text, "Only text files (.txt) are allowed.\rPlease check Filename");
    EXPECT_FALSE(save.running());
    // A folder that does not exist: the error of opening, place "b".
    f.txtSSfilename.text = r.tmp.name("none/x.txt");
    save.Command3_Click();
    EXPECT_EQ(r.dialogs.last().title, "File Error 76 b");
    EXPECT_FALSE(save.running());
    (void)name;
}

TEST_F(SettingsSaveTest, CancelPartWayWritesNothingAndTheNextFetchRereadsCoefficients) {
    r.save(r.tmp.name("part.txt"), false, 3, 3, true);
    for (int guard = 0; guard < 2000 && r.engine.GainSet > 2; ++guard) r.rig.run(10);
    ASSERT_EQ(r.engine.GainSet, 2);
    save.butSScancel_Click();
    EXPECT_FALSE(f.frmSS.visible);
    EXPECT_EQ(r.engine.SaveGroup, 0);
    EXPECT_EQ(r.engine.FetchNum, 0);
    EXPECT_TRUE(f.cmbCurveNum.enabled);
    // A file that would look whole and is not is never left behind.
    EXPECT_FALSE(std::filesystem::exists(r.tmp.path("part.txt")));
    ASSERT_TRUE(r.rig.settle());
    // GainSet stays above 1: an ordinary fetch reads coefficient steps again until it is 1.
    EXPECT_EQ(r.engine.GainSet, 2);
}

// The file stops taking lines after the first group heading: the save goes on reading, says
// so, and the whole save can be written to another file.
TEST_F(SettingsSaveTest, AWriteFailureHoldsTheSaveForAnotherFile) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur =
        150;  // header, descriptor, heading and title line fit; the first coefficient does not
    setrlimit(RLIMIT_FSIZE, &small);
    r.save(r.tmp.name("full.txt"), false, 3, 4, true);
    const bool ended = r.untilSaved();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(ended);

    ASSERT_GE(r.dialogs.shown.size(), 1u);
    bool reported = false;
    for (const auto& box : r.dialogs.shown) reported |= box.title.starts_with("File Error ");
    EXPECT_TRUE(reported);
    EXPECT_TRUE(save.holding());
    EXPECT_TRUE(f.frmSS.visible);
    EXPECT_EQ(f.Label16.caption, "Not written:");
    EXPECT_EQ(save.groupsSaved(), (std::vector<int>{3, 4}));

    f.txtSSfilename.text = r.tmp.name("other.txt");
    save.Command3_Click();
    EXPECT_EQ(r.dialogs.last().text, "Done Saving Settings");
    EXPECT_FALSE(save.holding());
    const std::vector<std::string> held = lines("other.txt");
    EXPECT_EQ(held.front(), kSettingsHeader);
    EXPECT_EQ(held.size(), 3u + 20 + 1 + 20 + 1 + 6);
    // The file that failed is not left cut short.
    EXPECT_FALSE(std::filesystem::exists(r.tmp.path("full.txt")));
}

}  // namespace
}  // namespace kv::test
