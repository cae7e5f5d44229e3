// A logger whose upgrade was cut short after the erase: it has no firmware, answers nothing,
// and only its loader speaks. "Upgrade Firmware..." brings it back, from demo mode too.

#include <gtest/gtest.h>

#include <string>

#include "LoaderRig.h"
#include "support/MemoryHistoryStore.h"

namespace kv::test {
namespace {

class Recovery : public LoaderRig {
protected:
    void SetUp() override {
        LoaderRig::SetUp();
        logger.eraseFirmware(nowMs);
    }
};

TEST_F(Recovery, TheErasedVirtualLoggerAnswersNothingAndAnnouncesItsLoaderWhenSwitchedOn) {
    EXPECT_TRUE(logger.firmwareErased());
    logger.receive("\rRST\r", nowMs);
    run(500);
    EXPECT_EQ(logger.takeOutput(nowMs).find("Firmware"), std::string::npos);
    logger.powerOff(nowMs);
    run(1000);
    logger.powerOn(nowMs);
    run(200);
    EXPECT_EQ(logger.mode(), sim::VirtualLogger::Mode::Loader);
    EXPECT_TRUE(logger.acceptedLines().empty());
}

TEST_F(Recovery, FromDemoModeTheLoggerGetsItsFirmwareBack) {
    MemoryHistoryStore store;
    engine.history.store = &store;
    engine.startInDemoMode = true;
    engine.Form_Initialize();
    engine.Form_Load();
    run(500);
    ASSERT_TRUE(engine.DemoMode);

    engine.firmware.mnuUpgradeFirmware_Click();
    EXPECT_FALSE(engine.DemoMode);
    EXPECT_TRUE(engine.form.frmUpgrade.visible);
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Select New HEX file for Keldervox");
    EXPECT_TRUE(engine.form.txtHexFilename.visible);
    EXPECT_EQ(engine.Upgrade, 1);

    // The backup box is ticked, but there is no logger to read.
    engine.form.txtHexFilename.text = folder.write("KV317.HEX", imageText);
    engine.firmware.butContinueUpgrade_Click();
    ASSERT_EQ(engine.form.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "No Keldervox has been identified: there are no settings to back up.");
    dialogs.shown.clear();

    // The erased logger announces its loader by itself.
    ASSERT_TRUE(runUntil([&] { return engine.loader.result != UpgradeResult::None; }, 90000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    expectProgramIsTheImage();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;

    // It restarts with the new firmware and is identified.
    ASSERT_TRUE(runUntil([&] { return engine.SetupLoaded && engine.FirmwareVersion > 0; }, 15000));
    EXPECT_EQ(engine.FirmwareVersion, 3.17);
    EXPECT_FALSE(logger.firmwareErased());

    // The history names the logger by its first identification after the transfer.
    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries[0].serial, "2900000");
    const auto& u = std::get<history::Upgrade>(store.entries[0].detail);
    EXPECT_EQ(u.firmwareBefore, "");
    EXPECT_EQ(u.firmwareAfter, "3.17");
    engine.history.store = nullptr;
}

TEST_F(LoaderEndToEnd, WithALoggerFoundTheMenuOpensTheFilePageAsTheHiddenCommandDoes) {
    engine.firmware.mnuUpgradeFirmware_Click();
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Select New HEX file for Keldervox");
    EXPECT_EQ(engine.Upgrade, 1);
    EXPECT_TRUE(engine.PortFound);
    EXPECT_TRUE(engine.port.isOpen());
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kv::test
