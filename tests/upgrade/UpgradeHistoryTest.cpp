#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "LoaderRig.h"
#include "support/MemoryHistoryStore.h"

namespace kv::test {
namespace {

// What the calibration history keeps of a firmware transfer: the image, how it ended, and the
// version before and after. The version after is known once the user has reset the logger and
// it identifies itself again.
class UpgradeHistoryTest : public LoaderEndToEnd {
protected:
    void SetUp() override {
        engine.history.store = &store;
        engine.history.now = [this] { return "t" + std::to_string(nowMs); };
        LoaderEndToEnd::SetUp();
    }
    void TearDown() override { engine.history.store = nullptr; }

    const history::Upgrade& onlyUpgrade() {
        EXPECT_EQ(store.entries.size(), 1u);
        return std::get<history::Upgrade>(store.entries.at(0).detail);
    }

    MemoryHistoryStore store;
};

TEST_F(UpgradeHistoryTest, ATransferIsRecordedWithTheVersionTheLoggerComesBackWith) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    ASSERT_EQ(engine.loader.result, UpgradeResult::Completed);
    const std::string endedAt = "t" + std::to_string(nowMs);
    EXPECT_TRUE(store.entries.empty());  // waiting for the logger's new version

    run(6000);  // reset by the user: it identifies itself again
    ASSERT_EQ(engine.FirmwareVersion, 3.17);
    const history::Upgrade& u = onlyUpgrade();
    EXPECT_TRUE(u.image.ends_with("KV317.HEX")) << u.image;
    EXPECT_EQ(u.result, "done");
    EXPECT_EQ(u.firmwareBefore, "3.16");
    EXPECT_EQ(u.firmwareAfter, "3.17");
    EXPECT_EQ(store.entries.at(0).serial, "2900000");
    // Its time is the transfer's end, not the identification's.
    EXPECT_EQ(store.entries.at(0).time, endedAt);
}

// The program ends (or the command returns) before the logger is reset: the transfer is still
// recorded, without the version after.
TEST_F(UpgradeHistoryTest, ATransferIsRecordedWhenTheProgramEndsFirst) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    engine.history.ProgramEnding();
    const history::Upgrade& u = onlyUpgrade();
    EXPECT_EQ(u.result, "done");
    EXPECT_EQ(u.firmwareBefore, "3.16");
    EXPECT_EQ(u.firmwareAfter, "");
    // Nothing is written twice when the logger comes back afterwards.
    run(6000);
    EXPECT_EQ(store.entries.size(), 1u);
}

TEST_F(UpgradeHistoryTest, ATransferGivenUpIsRecordedAtOnce) {
    logger.silenceNextLoaderAnswers(3);
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return erased(); }, 20000));
    logger.silenceNextLoaderAnswers(2);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    ASSERT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    const history::Upgrade& u = onlyUpgrade();
    EXPECT_EQ(u.result, "transfer given up");
    EXPECT_EQ(u.firmwareBefore, "3.16");
    EXPECT_EQ(u.firmwareAfter, "");
}

}  // namespace
}  // namespace kv::test
