/*
 * Drives the upgrade panel page by page: the notice after an identification, the file page, the
 * check of the HEX image, the instructions page, and finally the transfer on a scripted port. Each
 * test starts from an identified logger, puts a file name into txtHexFilename or picks one through
 * Browse, and presses the panel's buttons through UpgradeProcedure. It then reads back the form's
 * captions, the dialogs shown and the bytes written to the fake port. engine.Upgrade follows the
 * stages: 1 on the file page, 0 after a refused image or Cancel, and 2 once the loader's
 * announcement has started the transfer.
 */
#include <filesystem>
#include <string>

#include "UpgradeTestUtil.h"
#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"
#include "upgrade/LoaderPacket.h"

namespace kv::test {
namespace {

// The expected wire bytes of one HEX record, built with HexRecordToPacket and PacketBytes from
// upgrade/LoaderPacket.h rather than written out by hand.
std::string PacketBytesOf(const std::string& record) {
    return PacketBytes(HexRecordToPacket(record));
}

// Compared whole with the label, so \r stands for each line break on the form.
constexpr const char* kFilePageText =
    "Please enter a path and filename of the most current file.\r"
    "  (Eg: The largest number for xxx in KVxxx.HEX)";
// The instructions page's full text; any change to a character of it, including the line-opening
// spaces and the empty \r lines, fails TestedImageLeadsToTheInstructions.
constexpr const char* kInstructions =
    "TO PLACE THE KELDERVOX IN TO THE PROGRAMMING MODE:\r"
    "Please read through ALL the directions before beginning this procedure:\r"
    "(Suggestion: use left hand for step 1; right hand for other steps.)\r"
    "\r"
    " 1: Press, and hold the Power button (holding until step 4 is completed).\r"
    " 2: Within one second of pressing the Power button...\r"
    "    press the Select button, hold for two seconds, then release it.\r"
    " 3: While still holding the Power button, wait 7 seconds.\r"
    " 4: Press (all-at-once) the Store, Recall, and Select buttons,\r"
    "    then release all four buttons; including the Power button.\r"
    "\r"
    "      REPEAT IF NECESSARY... UNTIL THIS SCREEN CHANGES.";

class UpgradeProcedureTest : public EngineFixture {
protected:
    // Each test gets its own folder, and AppFolder points at it, so the default image name
    // (KV316.hex) resolves inside it.
    TempFolder folder;
    Form& f = engine.form;
    UpgradeProcedure& upgrade = engine.firmware;

    // Setting AppFolder in the constructor means every default path the panel builds falls under
    // this test's folder.
    UpgradeProcedureTest() {
        engine.AppFolder = folder.dir();
        // The backup before the erase has tests of its own.
        upgrade.backupFirst = false;
    }

    // The identification of a logger with this firmware: the notices of old firmware.
    void identify(const char* version) {
        loggerIdentified();
        engine.SetupLoaded = false;
        // The identification line carries kMaker, the version under test, the serial and a field
        // of 20 dashes; 3.05 is old enough to bring up the Upgrade Notice.
        engine.search.srvSNstring(IdentText(kMaker, version, "S/N 2900000", std::string(20, '-')));
    }
    // Three CRLF records: the logger's first record, one data record and the end record. Returns
    // the file's full path.
    std::string goodImage(const std::string& name = "KV317.HEX") {
        return folder.lines(name, {kLoggerFirst, kSampleData, kEndLine});
    }
    // The file page with `name` typed into the box.
    void onFilePage(const std::string& name) {
        // The hidden NewKVOS command opens the file page with its default name, which the next
        // line then replaces.
        engine.hidden.Handle("NewKVOS");
        f.txtHexFilename.text = name;
    }
};

TEST_F(UpgradeProcedureTest, NoticeOkLeadsToTheFilePage) {
    identify("3.05");
    ASSERT_TRUE(f.frmUpgrade.visible);
    ASSERT_EQ(f.frmUpgrade.caption, "Upgrade Notice");
    goodImage("KV316.hex");  // the default name names a usable file

    upgrade.butContinueUpgrade_Click();
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
    EXPECT_EQ(f.lblUpgrade.caption, kFilePageText);
    EXPECT_TRUE(f.Browse.visible);
    EXPECT_TRUE(f.txtHexFilename.visible);
    EXPECT_TRUE(f.butContinueUpgrade.visible);
    EXPECT_TRUE(f.butAbortUpgrade.visible);
    // Once the default file exists, the box's background is set to kInStep.
    EXPECT_EQ(f.txtHexFilename.back, kInStep);
    EXPECT_TRUE(dialogs.shown.empty());
}

// CANCEL closes the panel on every page before the loader announces itself, and fetches the
// setup block again where the firmware has one.
TEST_F(UpgradeProcedureTest, CancelClosesThePanelAndFetchesTheSetupBlockAgain) {
    // sent is what xmtString must hold after Cancel: the setup-block request for 3.05 and 1.08,
    // and empty for 1.05 and 1.07.
    struct Case {
        const char* version;
        int page;  // 0 notice, 1 file page, 2 instructions
        std::string sent;
    };
    const Case cases[] = {
        {"3.05", 0, "\rGED XA00000"}, {"1.05", 0, ""}, {"3.05", 1, "\rGED XA00000"},
        {"3.05", 2, "\rGED XA00000"}, {"1.07", 2, ""}, {"1.08", 1, "\rGED XA00000"},
    };
    // Each case builds its own port, dialogs and engine, so no page state passes from one case to
    // the next; only the fixture's clock is shared.
    for (const auto& c : cases) {
        FakePort p;
        FakeDialogs d;
        Engine e(p, d, clock);
        e.AppFolder = folder.dir();
        e.firmware.backupFirst = false;
        p.setCommPort(1);
        p.open();
        e.PortFound = true;
        e.search.srvSNstring(IdentText(kMaker, c.version, "S/N 2900000", std::string(20, '-')));
        ASSERT_TRUE(e.form.frmUpgrade.visible) << c.version;
        if (c.page >= 1) e.firmware.butContinueUpgrade_Click();
        if (c.page >= 2) {
            e.form.txtHexFilename.text = goodImage();
            e.firmware.butContinueUpgrade_Click();
            ASSERT_EQ(e.form.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
        }
        // Setting BinaryMode here lets the checks below show that Cancel puts both the engine and
        // the port back into text mode.
        e.BinaryMode = true;  // as after an interrupted transfer
        e.firmware.butAbortUpgrade_Click();
        EXPECT_EQ(e.Upgrade, 0) << c.version << " page " << c.page;
        EXPECT_FALSE(e.form.frmUpgrade.visible) << c.version << " page " << c.page;
        EXPECT_FALSE(e.BinaryMode);
        EXPECT_EQ(p.mode, SerialPort::InputMode::Text);
        EXPECT_FALSE(e.loader.imageHeld());
        EXPECT_EQ(e.xmt.xmtString, c.sent) << c.version << " page " << c.page;
        EXPECT_TRUE(d.shown.empty());
        EXPECT_EQ(e.loader.result, UpgradeResult::Cancelled);
    }
}

TEST_F(UpgradeProcedureTest, NewKVOSOpensTheFilePageWithTheDefaultImage) {
    loggerIdentified();
    engine.Upgrade = 0;
    engine.BinaryMode = true;
    // Started from Upgrade 0 with BinaryMode set, NewKVOS must still land on the file page in text
    // mode with RTS raised.
    engine.hidden.Handle("NewKVOS");
    EXPECT_TRUE(f.frmUpgrade.visible);
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
    EXPECT_EQ(f.lblUpgrade.caption, kFilePageText);
    EXPECT_EQ(f.txtHexFilename.text, folder.path("KV316.hex"));
    EXPECT_TRUE(f.txtHexFilename.visible);
    EXPECT_TRUE(f.Browse.visible);
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_TRUE(port.rts);
    // And it can be closed again.
    upgrade.butAbortUpgrade_Click();
    EXPECT_FALSE(f.frmUpgrade.visible);
    // The abort sends the same setup-block request as the Cancel cases for firmware that has one.
    EXPECT_EQ(engine.xmt.xmtString, "\rGED XA00000");
}

TEST_F(UpgradeProcedureTest, TestedImageLeadsToTheInstructions) {
    loggerIdentified();
    onFilePage(goodImage());
    upgrade.butContinueUpgrade_Click();
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_EQ(f.lblUpgrade.caption, kInstructions);
    EXPECT_FALSE(f.butContinueUpgrade.visible);
    EXPECT_FALSE(f.Browse.visible);
    EXPECT_FALSE(f.txtHexFilename.visible);
    EXPECT_TRUE(f.butAbortUpgrade.visible);
    EXPECT_TRUE(engine.loader.imageHeld());
    EXPECT_EQ(engine.loader.HexLine, kLoggerFirst);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(port.written, "");
}

TEST_F(UpgradeProcedureTest, MissingImageShowsTheFilePageAgain) {
    loggerIdentified();
    // The missing file gets a two-line dialog, and the page stays at Upgrade 1 so the name can be
    // corrected.
    onFilePage(folder.path("KV999.HEX"));
    upgrade.butContinueUpgrade_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "FILE NOT FOUND.\rPlease check filename.");
    EXPECT_EQ(dialogs.last().title, "File Warning:");
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
}

// A folder or a device named where the image belongs is there, but it is not a file.
TEST_F(UpgradeProcedureTest, AFolderOrADeviceIsNotAnImageAndNotMissing) {
    loggerIdentified();
    std::filesystem::create_directory(folder.path("KV316.HEX"));
    // One path exists as a directory named like an image and the other is the platform's null
    // device. Both exist, so neither may be reported as FILE NOT FOUND.
    for (const std::string& name : {folder.path("KV316.HEX"), std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        dialogs.shown.clear();
        EXPECT_FALSE(upgrade.FlashImage(name));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().text,
                  "NOT A REGULAR FILE (a folder or a device).\rPlease check filename.");
        EXPECT_EQ(dialogs.last().title, "File Warning:");
    }
    // FlashImage is called directly here, and its refusals must not touch the port.
    EXPECT_EQ(port.written, "");
}

TEST_F(UpgradeProcedureTest, WrongFirstRecordNeedsTwoMoreOks) {
    loggerIdentified();
    // Its first record differs from kLoggerFirst, so the file is refused: Upgrade falls to 0 and
    // the box turns white.
    onFilePage(folder.lines("KV316.HEX", {":0400000002002132A7", kEndLine}));
    upgrade.butContinueUpgrade_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "The selected file is not a Keldervox HEX file");
    EXPECT_EQ(dialogs.last().title, "File Warning:");
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_EQ(f.txtHexFilename.back, kWhite);
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
    EXPECT_FALSE(engine.loader.imageHeld());

    // The next OK shows the file page afresh; only the one after it tests the image.
    f.txtHexFilename.text = goodImage();
    // With Upgrade at 0, this OK only reopens the file page (Upgrade 1). Only the second OK tests
    // the image, and the unchanged dialog count shows the good image raised nothing.
    upgrade.butContinueUpgrade_Click();
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
    upgrade.butContinueUpgrade_Click();
    EXPECT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(UpgradeProcedureTest, FirstRecordWithATrailingBlankPasses) {
    loggerIdentified();
    onFilePage(folder.lines("KV316.HEX", {kLoggerFirst + " ", kSampleData, kEndLine}));
    upgrade.butContinueUpgrade_Click();
    EXPECT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    // HexLine holds the record without the trailing blank, so the blank is dropped both before the
    // comparison and in what is stored.
    EXPECT_EQ(engine.loader.HexLine, kLoggerFirst);
}

// A bad image is refused at the check, before the user is sent to the logger's buttons and
// long before anything could be erased.
TEST_F(UpgradeProcedureTest, BadImageIsRefusedBeforeAnythingIsSent) {
    loggerIdentified();
    onFilePage(folder.lines("KV316.HEX", {kLoggerFirst, kSampleData.substr(0, 31), kEndLine}));
    upgrade.butContinueUpgrade_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.last().text.find("Line 2: the byte count does not match"), std::string::npos);
    EXPECT_EQ(dialogs.last().title, "File Warning:");
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_FALSE(engine.loader.imageHeld());
    // The loader's announcement finds no image to send.
    engine.Upgrade = 1;
    engine.loader.LoaderIdentification("ADuC812 Loader V1.4\r");
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_EQ(port.written, "");
}

TEST_F(UpgradeProcedureTest, BrowseHoldsTheChoiceToTheNameRuleButEnterDoesNot) {
    loggerIdentified();
    // KV1234.HEX is refused through Browse but taken through Enter; the test holds both
    // behaviours.
    const std::string longName = goodImage("KV1234.HEX");
    onFilePage("");

    dialogs.files.push_back(longName);
    upgrade.Browse_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Error. The filename should start with a 'KV' and end with a '.HEX'.");
    EXPECT_EQ(dialogs.last().title, "File Error:");
    EXPECT_EQ(f.txtHexFilename.back, kWhite);

    // Typed and confirmed with Enter, the same name is tested and taken.
    f.txtHexFilename.text = longName;
    upgrade.txtHexFilename_Enter();
    EXPECT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(UpgradeProcedureTest, BrowseTakesAnImageNamedByTheRule) {
    loggerIdentified();
    // A lower-case kv316.hex passes Browse's name rule, and taking it raises Upgrade from 0 to 1.
    const std::string name = goodImage("kv316.hex");
    onFilePage("");
    engine.Upgrade = 0;
    dialogs.files.push_back(name);
    upgrade.Browse_Click();
    EXPECT_EQ(f.txtHexFilename.text, name);
    EXPECT_EQ(f.txtHexFilename.back, kInStep);
    EXPECT_EQ(engine.Upgrade, 1);
    // Cancelling the dialog changes nothing but the colour.
    dialogs.files.push_back(std::nullopt);
    upgrade.Browse_Click();
    EXPECT_EQ(f.txtHexFilename.text, name);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(UpgradeProcedureTest, EnterReportsAMissingOrEmptyFile) {
    loggerIdentified();
    onFilePage(folder.path("KV999.HEX"));
    upgrade.txtHexFilename_Enter();
    onFilePage(folder.write("KV000.HEX", ""));
    upgrade.txtHexFilename_Enter();
    // Enter's messages are shorter than the OK button's and carry an empty title; texts() lists
    // them in the order shown.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"FILE NOT FOUND", "FILE IS EMPTY"}));
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
}

TEST_F(UpgradeProcedureTest, DemoModeRefuses) {
    engine.DemoMode = true;
    engine.hidden.Handle("NewKVOS");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Not available in DEMO MODE");
    EXPECT_EQ(engine.Upgrade, 0);
    // The demo-mode refusal also holds for the direct FlashImage call, and Cancel still closes the
    // panel.
    EXPECT_FALSE(upgrade.FlashImage(goodImage()));
    upgrade.butAbortUpgrade_Click();
    EXPECT_FALSE(f.frmUpgrade.visible);
}

TEST_F(UpgradeProcedureTest, AnnouncementBeforeAnImageWasTestedIsIgnored) {
    loggerIdentified();
    onFilePage(goodImage());
    ASSERT_EQ(engine.Upgrade, 1);
    // The announcement arrives while the image is untested, and the engine must neither switch to
    // binary nor write anything.
    port.feed("\rADuC812 Loader V1.4\r");
    port.raise(SerialPort::Event::Receive);
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_EQ(port.written, "");

    // Once tested, the next announcement starts the transfer.
    upgrade.butContinueUpgrade_Click();
    port.feed("\rADuC812 Loader V1.4\r");
    port.raise(SerialPort::Event::Receive);
    EXPECT_EQ(engine.Upgrade, 2);
    // After the test, the announcement raises Upgrade to 2 and writes the first five-byte packet
    // at once.
    EXPECT_EQ(port.written, std::string("\x07\x0E\x01\x43\xBC", 5));
}

// The transfer on a scripted loader: the bytes of every packet, and an end byte that is not
// emptied from the port's output by the completion that follows it.
TEST_F(UpgradeProcedureTest, PacketsInOrderAndTheEndByteIsNotFlushed) {
    loggerIdentified();
    ASSERT_TRUE(upgrade.FlashImage(goodImage()));
    // Feeds the loader's reply and raises Receive. sendEvent also raises Send, which tells the
    // engine its output has drained.
    auto answer = [this](std::string_view bytes, bool sendEvent) {
        port.feed(bytes);
        port.raise(SerialPort::Event::Receive);
        if (sendEvent) port.raise(SerialPort::Event::Send);
    };
    answer("\rADuC812 Loader V1.4\r", true);
    // Binary input with a send threshold of 1 is set as soon as the announcement is handled.
    EXPECT_EQ(port.mode, SerialPort::InputMode::Binary);
    EXPECT_EQ(port.sThreshold, 1);
    answer("\x15\x06\x07", true);  // noise, then the erase's ACK; the NAK after it is dropped
    answer("\x07", true);          // the first record refused: sent again
    answer("\x06", true);
    answer("\x06", false);  // the end byte goes out ...
    // The count is taken before Send, so the check below shows the completion did not clear the
    // output and cut off the end byte.
    const int flushes = port.clearOutputCount;
    EXPECT_EQ(engine.Upgrade, 2);
    port.raise(SerialPort::Event::Send);  // ... and has left the program
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    EXPECT_EQ(port.clearOutputCount, flushes);
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_EQ(port.sThreshold, 0);
    // The expected packet for kLoggerFirst. It appears twice because the loader's refusal made it
    // go out again.
    const std::string first("\x07\x0E\x08\x57\x00\x00\x00\x02\x00\x36\x32\x37", 12);
    const std::vector<std::string> expected{
        std::string("\x07\x0E\x01\x43\xBC", 5), first, first,
        PacketBytesOf(":10001000120024B280B290B2A0B2B012003001102F"), std::string(1, '\0')};
    EXPECT_EQ(port.outputs, expected);
}

// The same call serves the panel and any other front end: true opens the instructions page, false
// shows the OK button's file dialog.
TEST_F(UpgradeProcedureTest, FlashImageIsOneCallForBothFrontEnds) {
    loggerIdentified();
    EXPECT_TRUE(upgrade.FlashImage(goodImage()));
    EXPECT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_TRUE(f.frmUpgrade.visible);
    EXPECT_FALSE(upgrade.FlashImage(folder.path("KV999.HEX")));
    EXPECT_EQ(dialogs.last().text, "FILE NOT FOUND.\rPlease check filename.");
}

// While an upgrade runs the other tabs stay closed and a CTS drop keeps the panel and RTS.
TEST_F(UpgradeProcedureTest, TabGuardAndCtsDuringAnUpgrade) {
    loggerIdentified();
    ASSERT_TRUE(upgrade.FlashImage(goodImage()));
    tick1();
    engine.SNstring = "known";  // identified: only the upgrade guard can refuse
    // Asking for tab 1 during the upgrade is undone at the next tick, with one warning.
    f.tabControl.tab = 1;
    tick1();
    EXPECT_EQ(f.tabControl.tab, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Please finish, or Cancel, the sending of\rKeldervox's new operating system.");
    EXPECT_EQ(dialogs.last().title, "Communications Warning:");

    // A CTS drop during the upgrade keeps the panel open and RTS raised.
    port.ctsLine = false;
    tick1();
    EXPECT_TRUE(f.frmUpgrade.visible);
    EXPECT_TRUE(port.rts);
    port.ctsLine = true;
    // Clearing written first lets the next check see that the returning CTS sent no identification
    // line into the loader.
    port.written.clear();
    tick1();
    EXPECT_EQ(port.written, "");  // no identification line into the loader
}

}  // namespace
}  // namespace kv::test
