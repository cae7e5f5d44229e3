// Programming a logger from a settings file: the round trip, the lines sent, the stalled state,
// cancelling, and files that must not be sent.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "link/PortSearch.h"
#include "settingsfile/SettingsFileFormat.h"
#include "settingsfile/SettingsRig.h"

namespace kv::test {
namespace {

using sim::LoggerMemory;

// Every file written here starts with this line.
const std::string kHeader = std::string(kSettingsHeader) + "\r\n";

// Only the lines accepted after position mark are returned, so mark must not be larger than the
// count already accepted.
std::vector<std::string> AcceptedSince(const sim::VirtualLogger& logger, size_t mark) {
    const auto& all = logger.acceptedLines();
    return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
}

// A logger unlike the factory one in every kind of line a file holds.
void Customise(LoggerMemory& m) {
    for (int g = 0; g < 16; ++g) {
        const uint32_t base = LoggerMemory::infoBase(g);
        m.setText(base + LoggerMemory::kInfoTitle, "Site " + std::to_string(g * 7) + " probe",
                  LoggerMemory::kTitleLength);
        m.setText(base + LoggerMemory::kInfoUnits, g % 2 ? "ppm" : "NTU", 5);
        m.set(base + LoggerMemory::kInfoSampling, static_cast<uint8_t>(0x10 + g));
        // The logger counts the ranges in use from the gains that are not 0.
        const uint32_t ranges = 1 + g % 4;
        const uint8_t reversed = g % 3 == 0 ? LoggerMemory::kReversedNibble : 0;
        m.set(base + LoggerMemory::kInfoGainConfig, static_cast<uint8_t>(ranges << 4 | reversed));
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t gain = i < ranges ? g * 4 + i + 1 : 0;
            m.set(base + LoggerMemory::kInfoGains + i, static_cast<uint8_t>(gain));
        }
        for (int gain = 0; gain < 4; ++gain) {
            for (int order = 0; order < 4; ++order) {
                const uint32_t a = LoggerMemory::coefficientAddress(g, gain, order);
                for (uint32_t i = 0; i < 5; ++i) {
                    m.set(a + i, static_cast<uint8_t>((g * 31 + gain * 7 + order * 3 + i) * 13));
                }
            }
        }
    }
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags, 0x00);  // date & time
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupVoltage, 0x8A);
    // These three bytes come back after a load as "TBW 01:30:15".
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupIntervalHours, 0x01);
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupIntervalHours + 1, 0x30);
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupIntervalHours + 2, 0x15);
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupWarmUp, 120);
    m.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupBacklight, 31 | 0x80);
}

// The bytes a settings file sets: per group title, units, sampling, gain configuration and
// gains, all sixteen coefficients; the setup options the five setup lines carry.
std::vector<uint32_t> CoveredAddresses() {
    // Each group has 16 title bytes, 5 unit bytes, the sampling byte, the gain configuration, 4
    // gains and 16 × 5 coefficient bytes, which is 108. Sixteen groups and six setup bytes make
    // 1734 addresses. The display flags are left out here and compared only in their title bit
    // further down.
    std::vector<uint32_t> a;
    for (int g = 0; g < 16; ++g) {
        const uint32_t base = LoggerMemory::infoBase(g);
        for (uint32_t i = 0; i < 16; ++i) a.push_back(base + LoggerMemory::kInfoTitle + i);
        for (uint32_t i = 0; i < 5; ++i) a.push_back(base + LoggerMemory::kInfoUnits + i);
        a.push_back(base + LoggerMemory::kInfoSampling);
        a.push_back(base + LoggerMemory::kInfoGainConfig);
        for (uint32_t i = 0; i < 4; ++i) a.push_back(base + LoggerMemory::kInfoGains + i);
        for (int gain = 0; gain < 4; ++gain) {
            for (int order = 0; order < 4; ++order) {
                for (uint32_t i = 0; i < 5; ++i) {
                    a.push_back(LoggerMemory::coefficientAddress(g, gain, order) + i);
                }
            }
        }
    }
    for (uint32_t offset :
         {LoggerMemory::kSetupVoltage, LoggerMemory::kSetupIntervalHours,
          LoggerMemory::kSetupIntervalHours + 1, LoggerMemory::kSetupIntervalHours + 2,
          LoggerMemory::kSetupWarmUp, LoggerMemory::kSetupBacklight}) {
        a.push_back(LoggerMemory::kSetupBlock + offset);
    }
    return a;
}

// A is customised and saved. An unprogrammed B loads A's file, then saves its own. The two files
// must match line for line, except the dated descriptor, and the two loggers must hold the same
// bytes.
TEST(SettingsRoundTrip, ALoggerProgrammedFromASaveSavesTheSameFileAndHoldsTheSameBytes) {
    SettingsRig a;
    Customise(a.logger.memory());
    ASSERT_TRUE(a.startUp());
    a.save(a.tmp.name("a.txt"));
    ASSERT_TRUE(a.untilSaved());
    const std::string fileA = a.tmp.read("a.txt");

    SettingsRig b(false);  // unprogrammed
    ASSERT_TRUE(b.startUp());
    b.tmp.write("a.txt", fileA);
    b.load(b.tmp.name("a.txt"));
    // The timer runs at 200 ms while the file loads and goes back to 100 ms once the load has
    // finished.
    EXPECT_EQ(b.engine.timer1IntervalMs, 200);
    ASSERT_TRUE(b.untilLoaded());
    EXPECT_FALSE(b.engine.LoadingFile);
    EXPECT_EQ(b.dialogs.last().text, "Transfer Complete");
    EXPECT_EQ(b.engine.timer1IntervalMs, 100);
    // Each group sends 19 lines: the title, sixteen coefficients, the gains and the sampling. Its
    // heading is not sent. 16 × 19 plus the five setup lines gives 309.
    EXPECT_EQ(b.engine.settingsLoad.linesSent(), 16 * 19 + 5);

    // The setup tab shows what the file set: the block was read again.
    EXPECT_EQ(b.engine.setup.SavedIntervalCmd, "TBW 01:30:15");
    EXPECT_EQ(b.engine.setup.SavedDisplayCmd, "RST D");

    b.save(b.tmp.name("b.txt"));
    ASSERT_TRUE(b.untilSaved());
    const std::vector<std::string> linesA = SplitLines(fileA);
    const std::vector<std::string> linesB = SplitLines(b.tmp.read("b.txt"));
    ASSERT_EQ(linesA.size(), linesB.size());
    for (size_t i = 0; i < linesA.size(); ++i) {
        if (i == 1) continue;  // the descriptor: its date
        EXPECT_EQ(linesA[i], linesB[i]) << "line " << i + 1;
    }
    for (uint32_t address : CoveredAddresses()) {
        EXPECT_EQ(a.logger.memory().at(address), b.logger.memory().at(address))
            << std::hex << address;
    }
    // Only the title bit of the display flags is compared.
    const uint32_t flags = LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags;
    EXPECT_EQ(a.logger.memory().at(flags) & LoggerMemory::kDisplayTitleBit,
              b.logger.memory().at(flags) & LoggerMemory::kDisplayTitleBit);
}

class SettingsLoadTest : public ::testing::Test {
protected:
    // If the start-up fails, the ASSERT in SetUp ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(r.startUp()); }

    // Loads content to the end (or the stall) and gives the lines the logger accepted.
    std::vector<std::string> loadAll(const std::string& content) {
        r.tmp.write("f.txt", content);
        // The mark is taken before the load, so lines from start-up or from an earlier load in the
        // same test are left out.
        const size_t mark = r.logger.acceptedLines().size();
        r.load(r.tmp.name("f.txt"));
        EXPECT_TRUE(r.untilLoaded());
        return AcceptedSince(r.logger, mark);
    }

    SettingsRig r;
    Form& f = r.form;
    SettingsLoad& load = r.engine.settingsLoad;
};

// The file names group 5 (digit 4) while group 1 is shown. After the SGV line the loader sends its
// own "NOS 47F" for the file's group, and then the file's "NOS 435", which sets that group's
// sampling to 0x35.
TEST_F(SettingsLoadTest, TheExtraSamplingCommandGoesToTheFilesGroupNotTheShownOne) {
    LoggerMemory& m = r.logger.memory();
    // Group 1's sampling is set apart from every value used below, so a line sent to the shown
    // group would change it.
    m.set(LoggerMemory::infoBase(0) + LoggerMemory::kInfoSampling, 0x11);
    f.cmbCurveNum.listIndex = 0;  // group 1 shown
    r.engine.groups.cmbCurveNum_Click();
    ASSERT_TRUE(r.rig.settle());
    f.cmbQCch.listIndex = 0;

    // Hand-made lines without a group heading: a headed group would have to be whole.
    const std::vector<std::string> sent = loadAll(kHeader +
                                                  "SGV 4 01 0A 00 00\r\n"
                                                  "NOS 435\r\n");
    const std::vector<std::string> expected = {"SGV 4 01 0A 00 00", "NOS 47F", "NOS 435",
                                               "GED XA00000"};
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4), expected);
    EXPECT_EQ(m.at(LoggerMemory::infoBase(4) + LoggerMemory::kInfoSampling), 0x35);
    EXPECT_EQ(m.at(LoggerMemory::infoBase(0) + LoggerMemory::kInfoSampling), 0x11);
    // The finish reads the quick calibration's group again.
    EXPECT_TRUE(std::any_of(sent.begin() + 4, sent.end(),
                            [](const std::string& l) { return l.starts_with("GED XA6"); }));
}

TEST_F(SettingsLoadTest, OnlyCommandLinesAreSentAndDisplayLinesGoWithALeadingCr) {
    r.tmp.write("f.txt", kHeader + "ABC descriptor\r\n\r\nRST D\r\nRST\r\n");
    load.Command6_Click();
    // Command6_Click first tries its default file name, which does not exist in the temporary
    // folder.
    EXPECT_EQ(f.Label19.caption, "Error Message:");  // the default name does not exist
    f.txtSUFfilename.text = r.tmp.name("f.txt");
    load.txtSUFfilename_Enter();
    EXPECT_EQ(f.lblSUFxfer.caption, "ABC descriptor");
    EXPECT_EQ(f.Label19.caption, "File Description:");
    EXPECT_EQ(f.txtSUFfilename.back, kInStep);
    // A hundred refusals outlast every retry, so the line is given up.
    r.logger.addLineFault("ABC", sim::LineFault::NoAcceptance, 100);
    load.butContinueSUF_Click();
    EXPECT_EQ(r.engine.xmt.xmtString, "ABC descriptor");
    // The logger does not know it: given up after six tries, the transfer waits.
    ASSERT_TRUE(r.untilLoaded());
    EXPECT_TRUE(r.engine.LoadingFile);
    EXPECT_TRUE(f.butContinueSUF.visible);
    EXPECT_EQ(r.engine.timer1IntervalMs, 200);
    // "CANCEL" ends it and reads the setup block again.
    load.butCancelSUF_Click();
    EXPECT_FALSE(r.engine.LoadingFile);
    EXPECT_FALSE(f.frmSUF.visible);
    EXPECT_EQ(r.engine.timer1IntervalMs, 100);
    EXPECT_EQ(r.engine.xmt.xmtString, std::string(kSetupFetchLine));

    // Without the descriptor: "RST D" with its CR, "RST" alone skipped.
    ASSERT_TRUE(r.rig.settle());
    r.tmp.write("g.txt", kHeader + "Settings from a bench\r\n\r\nRST D\r\nRST\r\n");
    const size_t mark = r.logger.acceptedLines().size();
    load.Command6_Click();
    f.txtSUFfilename.text = r.tmp.name("g.txt");
    load.txtSUFfilename_Enter();
    load.butContinueSUF_Click();
    // The display line goes out with a CR in front, yet the logger accepts it as "RST D". The CR
    // does not appear among the accepted lines.
    EXPECT_EQ(r.engine.xmt.xmtString, "\rRST D");
    ASSERT_TRUE(r.untilLoaded());
    EXPECT_EQ(AcceptedSince(r.logger, mark), (std::vector<std::string>{"RST D", "GED XA00000"}));
}

TEST_F(SettingsLoadTest, AGivenUpLineStallsAndOkSendsTheFileAgainFromItsFirstCommand) {
    const std::string file = kHeader + "d\r\nSOV C2\r\nWRM 050\r\nBLT 010\r\n";
    // Six refusals use up exactly the six tries. The line stalls once, and after that the logger
    // accepts it.
    r.logger.addLineFault("WRM", sim::LineFault::NoAcceptance, 6);
    const std::vector<std::string> first = loadAll(file);
    EXPECT_EQ(first, (std::vector<std::string>{"SOV C2"}));
    EXPECT_TRUE(r.engine.LoadingFile);
    EXPECT_TRUE(f.butContinueSUF.visible);
    EXPECT_EQ(f.lblSUFxfer.caption, "WRM 050");
    // "d" is not a command, so the file has three command lines, and WRM is the second.
    EXPECT_EQ(f.lblSUFprogress.caption, "Line 2 of 3");

    const size_t mark = r.logger.acceptedLines().size();
    load.butContinueSUF_Click();
    ASSERT_TRUE(r.untilLoaded());
    EXPECT_FALSE(r.engine.LoadingFile);
    // OK sends the file again from its first command, so "SOV C2" is accepted a second time.
    EXPECT_EQ(AcceptedSince(r.logger, mark),
              (std::vector<std::string>{"SOV C2", "WRM 050", "BLT 010", "GED XA00000"}));
    EXPECT_EQ(r.dialogs.last().text, "Transfer Complete");
}

TEST_F(SettingsLoadTest, LineEndsOfEveryKindSendTheSameLines) {
    const std::vector<std::string> expected = {"SOV C2", "WRM 050", "GED XA00000"};
    // The same fixture loads all three files one after another. Each load counts only its own
    // accepted lines, from its mark.
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        const std::string file = std::string(kSettingsHeader) + end + "bench" + end + end +
                                 "SOV C2" + end + "WRM 050" + end;
        EXPECT_EQ(loadAll(file), expected);
        EXPECT_EQ(r.dialogs.last().text, "Transfer Complete");
    }
}

// A title saved with the logger's Latin-1 bytes is sent back with them.
TEST_F(SettingsLoadTest, ATitleLineWithLatin1BytesIsSentAsWritten) {
    // 6 + 5 + 16 characters: "STT 0 ", the units "\xB5g/l " and a 16-character title padded with
    // blanks.
    const std::string title = "STT 0 \xB5g/l Caf\xE9 du Lac     ";  // 27 characters
    const std::vector<std::string> sent = loadAll(kHeader + title + "\r\n");
    // The caption and the last dialog are printed so that a failure shows why nothing was sent.
    ASSERT_FALSE(sent.empty()) << f.lblSUFxfer.caption << " / "
                               << (r.dialogs.shown.empty() ? "" : r.dialogs.last().text);
    EXPECT_EQ(sent.front(), title);
    EXPECT_EQ(r.dialogs.last().text, "Transfer Complete");
}

TEST_F(SettingsLoadTest, FilesThatAreNotSentSaySoAndSendNothing) {
    struct Case {
        const char* what;
        std::string content;  // empty with `missing`: no file at all
        bool missing;
        const char* display;
    };
    std::string binary(4096, '\0');
    // i * 37 wraps modulo 256 in the cast, and byte 0 is a NUL. The content is binary and has no
    // header.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
    const Case cases[] = {
        {"missing", "", true, "(file not found)"},
        {"a folder", "", true, "(not a regular file: a folder or a device)"},
        {"empty", "", false, "(Not a valid Keldervox setup file)"},
        {"binary", binary, false, "(Not a valid Keldervox setup file)"},
        {"ten megabytes", kHeader + std::string(10 * 1024 * 1024, 'A'), false,
         "(file too large for a Keldervox setup file)"},
        {"over-long line", kHeader + "d\r\nSOV C2\r\nSTT 0 " + std::string(60, 'x') + "\r\n", false,
         "(line 4 is too long for the Keldervox)"},
        {"control characters", kHeader + "SOV C2\r\nSTT 0 \x03\x11\r\n", false,
         "(line 3 holds characters the Keldervox cannot take)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This removes the file of the previous case, or the empty folder the folder case left
        // behind.
        std::filesystem::remove(r.tmp.path("f.txt"));
        if (!c.missing) r.tmp.write("f.txt", c.content);
        // The folder case writes no file and puts a directory in its place under the same name.
        if (std::string(c.what) == "a folder")
            std::filesystem::create_directory(r.tmp.path("f.txt"));
        const size_t mark = r.logger.acceptedLines().size();
        const size_t boxes = r.dialogs.shown.size();
        r.load(r.tmp.name("f.txt"));
        EXPECT_FALSE(r.engine.LoadingFile);
        EXPECT_EQ(f.Label19.caption, "Error Message:");
        EXPECT_EQ(f.lblSUFxfer.caption, c.display);
        EXPECT_TRUE(f.frmSUF.visible);
        // A refused file only changes the label. After settling, no line has been accepted and no
        // dialog box has opened.
        ASSERT_TRUE(r.rig.settle());
        EXPECT_EQ(r.logger.acceptedLines().size(), mark);
        EXPECT_EQ(r.dialogs.shown.size(), boxes);
    }
}

// A header alone completes without any line sent, not even the GED line that other loads end with.
TEST_F(SettingsLoadTest, AHeaderAloneIsValidAndCompletesAtOnce) {
    r.tmp.write("f.txt", kHeader);
    load.Command6_Click();
    f.txtSUFfilename.text = r.tmp.name("f.txt");
    load.txtSUFfilename_Enter();
    EXPECT_EQ(f.Label19.caption, "File Description:");
    EXPECT_EQ(f.lblSUFxfer.caption, "(no description: the file holds only its header)");
    const size_t mark = r.logger.acceptedLines().size();
    load.butContinueSUF_Click();
    EXPECT_EQ(r.dialogs.last().text, "Transfer Complete");
    EXPECT_FALSE(r.engine.LoadingFile);
    EXPECT_FALSE(f.frmSUF.visible);
    ASSERT_TRUE(r.rig.settle());
    EXPECT_EQ(r.logger.acceptedLines().size(), mark);
}

TEST_F(SettingsLoadTest, OpeningWithAValidFileLocksTheGroupFieldsEnterAndBrowseDoNot) {
    r.engine.AppFolder = r.tmp.path("").string();
    // The file is named from four characters of the identification caption, starting at index 17,
    // so that Command6_Click finds it as its default file.
    r.tmp.write("KVSU" + f.lblKeldervox.caption.substr(17, 4) + ".txt", kHeader + "bench\r\n");
    r.engine.groups.ModifyCurves(true);
    load.Command6_Click();
    EXPECT_EQ(f.lblSUFxfer.caption, "bench");
    EXPECT_FALSE(f.txtTitle.enabled);

    r.engine.groups.ModifyCurves(true);
    load.txtSUFfilename_Enter();
    EXPECT_TRUE(f.txtTitle.enabled);
    // The browse dialog is handed the same file name, so only the way the file is chosen differs.
    r.dialogs.files.push_back(f.txtSUFfilename.text);
    load.butSUFBrowse_Click();
    EXPECT_TRUE(f.txtTitle.enabled);
    EXPECT_EQ(f.lblSUFxfer.caption, "bench");
}

TEST_F(SettingsLoadTest, AFileThatCannotBeReadSaysSo) {
    // Root reads a file whatever its permissions, so the unreadable case cannot be made.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    r.tmp.write("f.txt", kHeader + "SOV C2\r\n");
    std::filesystem::permissions(r.tmp.path("f.txt"), std::filesystem::perms::none);
    r.load(r.tmp.name("f.txt"));
    EXPECT_EQ(f.lblSUFxfer.caption, "(file cannot be read)");
    EXPECT_FALSE(r.engine.LoadingFile);
}

// The window started with --demo: a settings file is refused, and the logger receives nothing.
TEST(SettingsLoadDemoTest, DemoModeSendsNothing) {
    SettingsRig r;
    r.rig.startUpInDemoMode();
    r.rig.run(500);
    r.tmp.write("f.txt", kHeader + "SOV C2\r\n");
    r.load(r.tmp.name("f.txt"));
    r.rig.run(500);
    EXPECT_EQ(r.dialogs.last().text, "Not available in DEMO MODE");
    // Nothing at all reaches the logger, neither at start-up in demo mode nor from the refused
    // load.
    EXPECT_TRUE(r.logger.receivedLines().empty());
}

}  // namespace
}  // namespace kv::test
