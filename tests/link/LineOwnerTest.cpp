/*
 * Tests how the transmitter keeps the serial line for the operation that has taken it. While an
 * operation holds the line, the command, Ctrl-C, CR and input-emptying calls fail, write nothing
 * and leave pending input unread. Each refusal shows a box that names the holder. The other tests
 * check that the holder and the ticks may still send, that only the holder can release the line,
 * and that HalfDone and ConfirmClose report a held line.
 */
#include <string>

#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// While an operation holds the line, a user's action may not send a line, a CR or Ctrl-C, nor
// empty the input; the engine's own ticks, acting for the holder, still may.
class LineOwnerTest : public EngineFixture {
protected:
    // Runs before every test, so each one starts with the logger already identified.
    void SetUp() override { loggerIdentified(); }
};

TEST_F(LineOwnerTest, EveryWayOntoTheLineIsRefusedToOthersWithTheHoldersName) {
    struct Case {
        LineUser owner;
        const char* message;
    } cases[] = {
        {LineUser::Download, "Please wait until the download has finished."},
        {LineUser::Loader, "Please wait until the firmware upgrade has finished."},
        {LineUser::SettingsSave, "Please wait until the settings have been saved."},
        {LineUser::SettingsLoad,
         "Please wait until the settings file has been sent to the Keldervox."},
        {LineUser::Equation, "Please wait until the equation has been sent to the Keldervox."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        { (void)engine.xmt.TakeLine(c.owner); }
        // Clearing the output and leaving "unread" waiting lets the checks below show that nothing
        // was written and the input was not emptied.
        port.written.clear();
        port.feed("unread");
        dialogs.shown.clear();

        EXPECT_FALSE(engine.xmt.SendCommand("BLT 5"));
        EXPECT_FALSE(engine.xmt.SendCtrlC());
        EXPECT_FALSE(engine.xmt.SendCR());
        EXPECT_FALSE(engine.xmt.EmptyInput());
        // ResetTransmitter returns nothing, so its effect is judged only through the port and the
        // boxes checked below.
        engine.xmt.ResetTransmitter();

        EXPECT_EQ(port.written, "");
        EXPECT_EQ(port.inbuf, "unread");
        ASSERT_EQ(dialogs.shown.size(), 4u);
        // Every box shown must carry this case's holder message from the table.
        for (const auto& box : dialogs.shown) EXPECT_EQ(box.text, c.message);

        // Releasing the line and clearing the input gives the next case a free line and an empty
        // buffer.
        engine.xmt.ReleaseLine(c.owner);
        port.inbuf.clear();
    }
}

TEST_F(LineOwnerTest, TheHolderAndTheTicksMayUseTheLine) {
    {
        // Inside this scope the test acts as the holder, so it may use the line and send.
        const auto acting = engine.xmt.TakeLine(LineUser::SettingsSave);
        EXPECT_TRUE(engine.xmt.MayUseLine());
        EXPECT_TRUE(engine.xmt.SendCommand("BLT 5"));
    }
    // Outside the taking scope a user's action acts for nobody.
    EXPECT_FALSE(engine.xmt.MayUseLine());
    // A tick runs for the holder: the line in flight goes on.
    tick2(3);
    // Three ticks write three characters of the queued line, which goes on after the taking scope
    // has ended.
    EXPECT_EQ(port.written, "BLT");
    // A tick acts for the holder only while it runs; afterwards the acting user is None again.
    EXPECT_EQ(engine.xmt.ActingUser(), LineUser::None);
}

TEST_F(LineOwnerTest, ReleasingFreesTheLineAndAnotherOperationCannotReleaseIt) {
    { (void)engine.xmt.TakeLine(LineUser::Download); }
    // A release by a different operation leaves Download as the owner.
    engine.xmt.ReleaseLine(LineUser::Loader);
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::Download);
    engine.xmt.ReleaseLine(LineUser::Download);
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
    EXPECT_TRUE(engine.xmt.SendCommand("BLT 5"));
}

TEST_F(LineOwnerTest, HalfDoneNamesTheOperationAndNothingWhenTheLineIsFree) {
    EXPECT_FALSE(engine.HalfDone().has_value());
    { (void)engine.xmt.TakeLine(LineUser::SettingsLoad); }
    const auto text = engine.HalfDone();
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("settings file"), std::string::npos) << *text;
}

TEST_F(LineOwnerTest, ClosingWhileAnOperationHoldsTheLineAsksFirst) {
    { (void)engine.xmt.TakeLine(LineUser::Equation); }
    // Answers are used in order: the first close is declined, and the second is accepted.
    dialogs.answers.push_back(Dialogs::Answer::No);
    EXPECT_FALSE(engine.ConfirmClose());
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    EXPECT_TRUE(engine.ConfirmClose());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[0].text.find("Close the program anyway?"), std::string::npos);
}

}  // namespace
}  // namespace kv::test
