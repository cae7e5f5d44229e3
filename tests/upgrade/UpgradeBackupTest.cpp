// The settings saved before a firmware upgrade: named with the logger's serial number and the
// date, shown before anything is erased, never put in the place of an earlier file without a
// question, and named again when the upgrade is done and in its history entry.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LoaderRig.h"
#include "link/IdentificationFields.h"
#include "support/MemoryHistoryStore.h"

namespace kv::test {
namespace {

class UpgradeBackupTest : public LoaderEndToEnd {
protected:
    void SetUp() override {
        LoaderEndToEnd::SetUp();
        if (IsSkipped()) return;
        engine.history.store = &store;
        engine.firmware.backupFirst = true;
    }
    // The file page as "Upgrade Firmware..." opens it, the image typed in.
    void openFilePage() {
        engine.firmware.mnuUpgradeFirmware_Click();
        engine.form.txtHexFilename.text = folder.write("KV317.HEX", imageText);
    }
    std::string expectedName(const std::string& suffix = "") const {
        return folder.dir() + "/KVbackup_" + LoggerSerial(engine.SNstring) + "_2024-02-03" +
               suffix + ".txt";
    }

    MemoryHistoryStore store;
    Form& f = engine.form;
};

TEST_F(UpgradeBackupTest, TheBackupIsNamedShownFirstAndNamedAgainAtTheEnd) {
    openFilePage();
    const std::string name = expectedName();
    EXPECT_TRUE(f.lblBackupFile.visible);
    EXPECT_TRUE(f.butBackupFile.visible);
    EXPECT_EQ(f.lblBackupFile.caption, "Settings saved first to: " + name);
    // The box cleared, nothing is said about a file.
    engine.firmware.chkBackupFirst_Click(false);
    EXPECT_FALSE(f.lblBackupFile.visible);
    engine.firmware.chkBackupFirst_Click(true);
    EXPECT_TRUE(f.lblBackupFile.visible);

    engine.firmware.butContinueUpgrade_Click();
    ASSERT_TRUE(engine.firmware.backingUp());
    ASSERT_TRUE(runUntil([&] { return !engine.firmware.backingUp(); }, 300000));
    ASSERT_EQ(f.frmUpgrade.caption, "Initialize Keldervox for Upgrade");
    EXPECT_FALSE(f.lblBackupFile.visible);
    ASSERT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(engine.firmware.backupWritten(), name);

    logger.enterLoader(nowMs);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    ASSERT_EQ(engine.loader.result, UpgradeResult::Completed);
    EXPECT_NE(f.lblUpgrade.caption.find("The settings saved before the upgrade are in:\r" + name),
              std::string::npos)
        << f.lblUpgrade.caption;
    run(6000);  // the logger comes back with its new version: the entry is written
    ASSERT_EQ(store.entries.size(), 1u);
    const auto& upgrade = std::get<history::Upgrade>(store.entries.front().detail);
    EXPECT_EQ(upgrade.backup, name);

    // The next upgrade of the same logger, the same day, offers a file of its own.
    openFilePage();
    EXPECT_EQ(f.lblBackupFile.caption, "Settings saved first to: " + expectedName("_2"));
}

// A file the user names that is there already is asked about; Cancel writes nothing over it and
// erases nothing.
TEST_F(UpgradeBackupTest, ANamedFileThatIsThereIsAskedAbout) {
    const std::string mine = folder.write("mine.txt", "an earlier backup\r\n");
    dialogs.files = {mine};
    openFilePage();
    engine.firmware.butBackupFile_Click();
    EXPECT_EQ(f.lblBackupFile.caption, "Settings saved first to: " + mine);
    dialogs.answers = {Dialogs::Answer::Cancel};
    engine.firmware.butContinueUpgrade_Click();
    run(1000);
    bool asked = false;
    for (const auto& box : dialogs.shown) {
        asked |= box.text.starts_with("You are about to write over, an existing file.");
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(engine.firmware.backingUp());
    EXPECT_FALSE(engine.loader.imageHeld());
    std::ifstream in(mine, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "an earlier backup\r\n");
}

// The completed page has a way out when the logger's restart is not seen (a restart too quick
// for the main tick, or a line whose CTS never drops): RECONNECT searches again.
class UnseenRestartTest : public LoaderEndToEnd {
protected:
    UnseenRestartTest() : LoaderEndToEnd(unseen()) {}
    static sim::LoggerConfig unseen() {
        sim::LoggerConfig config = loggerConfig();
        config.powerCycleOffMs = 0;
        return config;
    }
};

TEST_F(UnseenRestartTest, ReconnectClosesTheCompletedPageAndFindsTheLogger) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    ASSERT_EQ(engine.loader.result, UpgradeResult::Completed);
    run(6000);
    ASSERT_TRUE(engine.form.frmUpgrade.visible);  // nothing told the program
    EXPECT_TRUE(engine.form.butReconnectUpgrade.visible);
    engine.firmware.butReconnectUpgrade_Click();
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_FALSE(engine.form.butReconnectUpgrade.visible);
    run(4000);
    EXPECT_EQ(engine.FirmwareVersion, 3.17);
    EXPECT_TRUE(engine.SetupLoaded);
}

}  // namespace
}  // namespace kv::test
