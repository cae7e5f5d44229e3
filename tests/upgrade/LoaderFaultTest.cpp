// Faults over the whole upgrade, one case a row: what the user, the line or the loader does, and
// what must come of it. None of them may end in an upgrade reported that was not completed, or
// in a logger that cannot be reached again.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "LoaderRig.h"

namespace kv::test {
namespace {

// Where in the transfer the fault strikes.
constexpr int kFaultAtRecord = 60;
constexpr int kMaxNaksInARow = 20;

enum class Ends { Completed, GaveUp, Refused };

class LoaderFault;

struct Fault {
    const char* name;
    // Before the image is chosen (the image's text can be changed here).
    std::function<void(LoaderFault&)> before;
    // At record kFaultAtRecord of the transfer; null: nothing happens there.
    std::function<void(LoaderFault&)> during;
    Ends ends;
    // The box that says so (for Refused and GaveUp), or part of it.
    std::string says;
    // Packets the loader refused before the transfer gave up; -1: not counted.
    int refused = -1;
};

class LoaderFault : public LoaderEndToEnd, public ::testing::WithParamInterface<Fault> {
public:
    // Public for the table's rows.
    using LoaderEndToEnd::engine;
    using LoaderEndToEnd::imageText;
    using LoaderEndToEnd::logger;
    using LoaderEndToEnd::nowMs;
    using LoaderEndToEnd::port;
    using LoaderEndToEnd::run;
};

void cutShort(LoaderFault& t) {
    // As "head -n N" cuts a file: whole lines, the end record gone.
    std::string& text = t.imageText;
    std::size_t at = 0;
    for (int line = 0; line < 40; ++line) at = text.find('\n', at) + 1;
    text.resize(at);
}

void overlap(LoaderFault& t) {
    // A second record over the first one's bytes: flash would keep the AND of the two.
    std::string& text = t.imageText;
    const std::size_t second = text.find('\n') + 1;
    text.insert(second, kLoggerFirst + "\r\n");
}

TEST_P(LoaderFault, EndsAsItMust) {
    const Fault& fault = GetParam();
    if (fault.before) fault.before(*this);
    const bool ready = engine.firmware.FlashImage(folder.write("KV317.HEX", imageText));
    if (fault.ends == Ends::Refused) {
        EXPECT_FALSE(ready);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_NE(dialogs.last().text.find(fault.says), std::string::npos) << dialogs.last().text;
        // The technician presses the buttons anyway: nothing is erased.
        logger.enterLoader(nowMs);
        run(5000);
        EXPECT_FALSE(logger.loader().erased());
        EXPECT_EQ(engine.Upgrade, 0);
        return;
    }
    ASSERT_TRUE(ready) << (dialogs.shown.empty() ? "" : dialogs.last().text);
    run(500);
    logger.enterLoader(nowMs);
    if (fault.during) {
        ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
        fault.during(*this);
    }
    ASSERT_TRUE(runUntil([&] { return finished(); }, 90000));
    if (fault.ends == Ends::Completed) {
        EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
        EXPECT_TRUE(logger.loader().finished());
        expectProgramIsTheImage();
        // At most the refusal of what the user tried; no failed line, no time-out.
        for (const auto& box : dialogs.shown) {
            EXPECT_TRUE(box.text.starts_with("Please wait until")) << box.text;
        }
        EXPECT_EQ(engine.xmt.CommErrCtr, 0);
        return;
    }
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    EXPECT_FALSE(logger.loader().finished());
    if (fault.refused >= 0) {
        EXPECT_EQ(logger.loader().packetsRejected(), fault.refused);
    }
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, fault.says);
    EXPECT_EQ(dialogs.last().title, "OS Upgrade Error:");
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
}

// Records of the sample image as the transfer counts them (the end record included).
size_t ImageRecordCount() {
    const std::string text = LoggerImageText(kSample);
    size_t records = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        records += text[at] == ':';
        if (text.find('\n', at) == std::string::npos) break;
    }
    return records;
}

// A logger that went away at record 60 of the sample image: it is left without firmware, and the
// message says how to bring it back.
std::string DisconnectedAt60() {
    return "Keldervox disconnected during the firmware transfer (record 60 of " +
           std::to_string(ImageRecordCount()) +
           ").\rIt is left without firmware: it answers nothing, and its loader announces itself "
           "when "
           "it is switched on.\rTo recover it, choose Help > Upgrade Firmware... (start the "
           "program "
           "with --demo if no Keldervox is found) and send the image again, or run: keldervox-cli "
           "flash IMAGE --recover --yes --port DEVICE";
}

const char* const kEraseFailure =
    "Erase Failure.  Please start over.\r\nPress all four buttons on Keldervox.\r\nTurn the "
    "Keldervox back on and try again.";

INSTANTIATE_TEST_SUITE_P(
    Upgrade, LoaderFault,
    ::testing::Values(
        Fault{"CutImage", cutShort, nullptr, Ends::Refused,
              "the image has no end record: the file may be cut short"},
        Fault{"OverlappingRecords", overlap, nullptr, Ends::Refused,
              "Line 2: data at an address an earlier record already wrote"},
        // The line goes away: the time-outs run on, and nothing more is sent.
        Fault{"LoggerSwitchedOff", nullptr, [](LoaderFault& t) { t.logger.powerOff(t.nowMs); },
              Ends::GaveUp, DisconnectedAt60()},
        Fault{"CableRemovedAndPluggedBack", nullptr,
              [](LoaderFault& t) {
                  t.port.unplug();
                  t.run(50);
                  t.port.replug();
              },
              Ends::GaveUp, DisconnectedAt60()},
        // A loader that refuses everything: bounded, then given up as after time-outs.
        Fault{"NaksForEver", [](LoaderFault& t) { t.logger.nakNextPackets(1000000); }, nullptr,
              Ends::GaveUp, kEraseFailure, kMaxNaksInARow},
        Fault{"NaksForEverWhileWriting", nullptr,
              [](LoaderFault& t) { t.logger.nakNextPackets(1000000); }, Ends::GaveUp,
              "Please start over.", kMaxNaksInARow},
        // Nothing else talks to the logger while the loader has the line: a click on the setup
        // tab, a hidden command typed into the interval box.
        Fault{"DateTimeClicked", nullptr,
              [](LoaderFault& t) { t.engine.setup.optDateTime_Click(); }, Ends::Completed, ""},
        Fault{"NewKVOSTyped", nullptr, [](LoaderFault& t) { t.engine.hidden.Handle("NewKVOS"); },
              Ends::Completed, ""},
        Fault{"ResetTyped", nullptr, [](LoaderFault& t) { t.engine.hidden.Handle("Reset"); },
              Ends::Completed, ""},
        Fault{"UpgradeFirmwareChosen", nullptr,
              [](LoaderFault& t) { t.engine.firmware.mnuUpgradeFirmware_Click(); }, Ends::Completed,
              ""},
        // A few NAKs in a row (as a noisy line gives) are still resent.
        Fault{"NineteenNaks", nullptr,
              [](LoaderFault& t) { t.logger.nakNextPackets(kMaxNaksInARow - 1); }, Ends::Completed,
              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A logger switched off while its loader erases: whether the erase happened is not known, so
// the message is the disconnection and the way back, not "Erase Failure".
TEST_F(LoaderEndToEnd, ALoggerLostDuringTheEraseIsADisconnectionWithTheRecovery) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.ErasePending; }, 20000));
    logger.powerOff(nowMs);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "OS Upgrade Error:");
    EXPECT_TRUE(dialogs.last().text.starts_with(
        "Keldervox disconnected during the erase.\rIts firmware may already be erased"))
        << dialogs.last().text;
    EXPECT_NE(dialogs.last().text.find("keldervox-cli flash IMAGE --recover --yes --port DEVICE"),
              std::string::npos);
}

// A transfer given up on a line that came back: not one packet more went into the device.
TEST_F(LoaderEndToEnd, NothingIsSentIntoADeviceThatCameBackUnderItsName) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
    port.unplug();
    run(50);
    const int taken = logger.loader().packetsAccepted() + logger.loader().packetsRejected();
    port.replug();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 30000));
    EXPECT_EQ(logger.loader().packetsAccepted() + logger.loader().packetsRejected(), taken);
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
}

// With the backup box ticked, every group is in the settings file before the erase packet.
TEST_F(LoaderEndToEnd, TheBackupIsWrittenBeforeTheErase) {
    engine.firmware.backupFirst = true;
    ASSERT_TRUE(engine.firmware.FlashImage(folder.write("KV317.HEX", imageText)));
    EXPECT_TRUE(engine.firmware.backingUp());
    EXPECT_FALSE(engine.form.frmUpgrade.visible);  // the save's panel shows its progress
    // The loader is not listened to meanwhile: no image is held.
    EXPECT_FALSE(engine.loader.imageHeld());
    ASSERT_TRUE(runUntil([&] { return !engine.firmware.backingUp(); }, 300000));
    ASSERT_EQ(engine.form.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_TRUE(engine.form.frmUpgrade.visible);
    EXPECT_EQ(engine.settingsSave.groupsSaved().size(), 16u);

    std::string saved;
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir())) {
        if (entry.path().filename() == "KV317.HEX") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const char digit : std::string("0123456789ABCDEF")) {
        EXPECT_NE(saved.find(std::string("STT ") + digit + " "), std::string::npos) << digit;
    }
    EXPECT_FALSE(logger.loader().erased());

    logger.enterLoader(nowMs);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    expectProgramIsTheImage();
}

// A backup that is not written stops the upgrade before anything is erased.
TEST_F(LoaderEndToEnd, ABackupCancelledStartsNoUpgrade) {
    engine.firmware.backupFirst = true;
    ASSERT_TRUE(engine.firmware.FlashImage(folder.write("KV317.HEX", imageText)));
    run(2000);
    engine.settingsSave.butSScancel_Click();
    run(500);
    EXPECT_FALSE(engine.firmware.backingUp());
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Select New HEX file for Keldervox");
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_TRUE(dialogs.last().text.starts_with(
        "The settings have not been saved to a file, so the upgrade has not started."));
    EXPECT_FALSE(engine.loader.imageHeld());
    logger.enterLoader(nowMs);
    run(5000);
    EXPECT_FALSE(logger.loader().erased());
}

// Closing the window mid-transfer asks first, and says what it would leave and how to recover.
TEST_F(LoaderEndToEnd, ClosingDuringTheTransferAsksFirst) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
    dialogs.answers = {Dialogs::Answer::No};
    EXPECT_FALSE(engine.ConfirmClose());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const std::string& text = dialogs.last().text;
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::YesNo);
    for (const char* says : {"left without firmware", "Upgrade Firmware...", "--recover"}) {
        EXPECT_NE(text.find(says), std::string::npos) << says << "\n" << text;
    }
    // Kept open: the transfer goes on to its end, and then nothing is asked.
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    EXPECT_TRUE(engine.ConfirmClose());
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The status line follows the transfer.
TEST_F(LoaderEndToEnd, StatusLineCountsTheRecords) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
    // Drawn at the main tick: the record it names may lie a few packets back.
    const std::string& caption = engine.form.lblConnection.caption;
    int record = 0;
    int total = 0;
    ASSERT_EQ(std::sscanf(caption.c_str(), "Upgrading firmware: record %d of %d", &record, &total),
              2)
        << caption;
    EXPECT_GT(record, kFaultAtRecord / 2);
    EXPECT_LE(record, engine.loader.recordsSent());
    EXPECT_EQ(total, engine.loader.recordsTotal());
}

}  // namespace
}  // namespace kv::test
