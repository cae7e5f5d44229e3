/*
 * Drives the whole firmware upgrade against the virtual logger through the LoaderEndToEnd rig.
 * Each test starts the upgrade, advances simulated time with run or runUntil, and then checks the
 * engine's form captions, its flags, the loader result and the dialogs shown. The logger can be
 * told to NAK or to stay silent for its next loader answers, so tests can count how many resends
 * and time-outs a transfer survives. Success means expectProgramIsTheImage matches the loader's
 * flash to the image, and the engine returns to text input and identifies the logger again at the
 * 3.17 set by loggerConfig.
 */
#include <gtest/gtest.h>

#include "LoaderRig.h"

namespace kv::test {
namespace {

TEST_F(LoaderEndToEnd, WholeImageFlashedThenTheLoggerComesBackWithItsNewVersion) {
    startUpgrade();
    // With a version 1 loader the engine reaches Upgrade stage 2 within a second; the version 2
    // fixture below waits for stage 3 instead.
    ASSERT_TRUE(runUntil([&] { return engine.Upgrade == 2; }, 1000));
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Keldervox Programming Mode Successfully Entered");
    EXPECT_TRUE(engine.form.lblUpgrade.caption.starts_with(
        "\rVersion 1 Loader Found.\r\r      Programming Keldervox....\r\r\r"));
    EXPECT_FALSE(engine.form.butAbortUpgrade.visible);
    // FirmwareVersion reads 0.0 while the loader holds the line, so the 3.17 checked at the end
    // can only come from identifying the logger again.
    EXPECT_EQ(engine.FirmwareVersion, 0.0);
    EXPECT_EQ(engine.form.UpLdWindow.caption, "Erasing... One moment please");

    // Halfway: the progress bar counts records sent of the total.
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() > 50; }, 10000));
    // The bar's maximum is the record count of the image, so a value above 50 means more than 50
    // records went out.
    EXPECT_EQ(engine.form.UpLdProgress.maximum, engine.loader.recordsTotal());
    EXPECT_GT(engine.form.UpLdProgress.value, 50);
    // The window shows the packet's hex text, which always begins with the start bytes 07 0E.
    EXPECT_TRUE(engine.form.UpLdWindow.caption.starts_with("Sending: 070E"));

    // Limits are milliseconds of simulated time; runUntil checks its condition every 10 ms.
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    EXPECT_TRUE(logger.loader().finished());
    expectProgramIsTheImage();
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_FALSE(engine.BinaryMode);
    // The port must be back in text input, or the logger's restart messages would not be read as
    // lines.
    EXPECT_EQ(port.inputMode(), SerialPort::InputMode::Text);
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Down Load of new OS Completed");
    EXPECT_EQ(engine.form.lblUpgrade.caption,
              "\r\r\rPlease press all four buttons on the Keldervox, and release.\r"
              "This will reset the Keldervox to normal operation.\r\r"
              "When the Keldervox is re-powered, the new Version # will be displayed.");
    EXPECT_TRUE(engine.form.frmUpgrade.visible);
    EXPECT_FALSE(engine.form.butContinueUpgrade.visible);
    EXPECT_FALSE(engine.form.butAbortUpgrade.visible);
    EXPECT_TRUE(dialogs.shown.empty());

    // The logger restarts: CTS drops (the panel closes) and rises (identified again).
    run(6000);
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_EQ(engine.FirmwareVersion, 3.17);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LoaderEndToEnd, NaksAreAnsweredByResending) {
    logger.nakNextPackets(7);  // the erase and the first records refused again and again
    // The silenced answer adds one time-out, which stays within the four the next test shows are
    // survived.
    logger.silenceNextLoaderAnswers(1);
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    // At least 7, because the engine resends each refused packet until it is accepted.
    EXPECT_GE(logger.loader().packetsRejected(), 7);
    expectProgramIsTheImage();
    run(6000);
    EXPECT_EQ(engine.FirmwareVersion, 3.17);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A transfer survives four time-outs in all, counted over the erase and the records.
TEST_F(LoaderEndToEnd, ThreeEraseTimeOutsAndOneWriteTimeOutAreSurvived) {
    logger.silenceNextLoaderAnswers(3);
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return erased(); }, 20000));
    // Each silenced erase answer counts one in CommErrCtr, and the count carries on into the
    // records.
    EXPECT_EQ(engine.xmt.CommErrCtr, 3);
    // This fourth time-out falls on a record, bringing the total to four.
    logger.silenceNextLoaderAnswers(1);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    expectProgramIsTheImage();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LoaderEndToEnd, TheFifthTimeOutGivesUp) {
    logger.silenceNextLoaderAnswers(3);
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return erased(); }, 20000));
    // Two more on top of the three during the erase make five, and the fifth ends the transfer.
    logger.silenceNextLoaderAnswers(2);
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Please start over.");
    EXPECT_EQ(dialogs.last().title, "OS Upgrade Error:");
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_FALSE(engine.BinaryMode);
    // Giving up resets the time-out count and enables the controls again.
    EXPECT_EQ(engine.xmt.CommErrCtr, 0);
    EXPECT_TRUE(engine.form.cmbCurveNum.enabled);
    // Nothing more is sent into the loader.
    const int accepted = logger.loader().packetsAccepted();
    // Ten seconds with no new accepted packets shows that no resend timer is left running.
    run(10000);
    EXPECT_EQ(logger.loader().packetsAccepted(), accepted);
}

TEST_F(LoaderEndToEnd, EraseThatNeverAnswersGivesUpAfterFiveSends) {
    logger.silenceNextLoaderAnswers(5);
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.Upgrade == 2; }, 1000));
    // Retries are 4 s apart and show their number.
    run(4100);
    // The first resend comes 4 s after the erase, so 4.1 s in, the caption names retry 1.
    EXPECT_EQ(engine.form.UpLdWindow.caption, "Erasing...  ReTry #1");
    ASSERT_TRUE(runUntil([&] { return finished(); }, 30000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    // A silenced loader still takes each erase packet and only withholds its answer, so five sends
    // count as five accepted packets.
    EXPECT_EQ(logger.loader().packetsAccepted(), 5);  // the erase, five times
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Erase Failure.  Please start over.\r\nPress all four buttons on Keldervox.\r\n"
              "Turn the Keldervox back on and try again.");
    EXPECT_EQ(dialogs.last().title, "OS Upgrade Error:");
}

class LoaderVersion2 : public LoaderEndToEnd {
protected:
    // Same rig, with the logger's loader reporting version 2.
    LoaderVersion2() : LoaderEndToEnd(loggerConfig(2)) {}
};

TEST_F(LoaderVersion2, AnnouncementNamesTheLoader) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.Upgrade == 3; }, 1000));
    EXPECT_TRUE(engine.form.lblUpgrade.caption.starts_with(
        "\rVersion 2 Loader Found: ADI 812 Loader\r\r      Programming Keldervox...."));
    ASSERT_TRUE(runUntil([&] { return finished(); }, 60000));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
    expectProgramIsTheImage();
}

}  // namespace
}  // namespace kv::test
