#include <functional>
#include <string>

#include "SetupTestUtil.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

// A setup change is the logger's value only once the logger has accepted its line: until then
// the remembered line stays, and a change that fails is shown as the logger's value again.
// The logger is found with the example block (5 Volts, 5 Seconds, backlight auto 10 s, title
// shown), then accepts lines while `accepting`.
class ConfirmedChangesTest : public SetupFixture {
protected:
    bool accepting = true;

    void SetUp() override {
        SetupFixture::SetUp();
        logger.echo = true;
        logger.afterLine = [this](const std::string& line) {
            return line.empty() || !accepting ? std::string() : std::string("*\r\n");
        };
    }
    // The last command line the logger received (a Ctrl-C leaves an empty one behind).
    std::string lastLine() const {
        for (auto it = logger.lines.rbegin(); it != logger.lines.rend(); ++it) {
            if (!it->empty()) return *it;
        }
        return {};
    }
    // The window running until the transmitter has finished with the line.
    void runUntilIdle() {
        for (int t = 0; t < 3000 && (engine.xmt.busy() || t == 0); ++t) tick2();
    }
};

struct ChangeCase {
    const char* name;
    std::function<void(Form&, SetupOptions&)> change;  // the user's choice and its handler
    std::function<std::string(const SetupOptions&)> saved;
    // The control shows the change rather than the logger's value before it.
    std::function<bool(const Form& now, const Form& before)> showsChange;
};

const ChangeCase kChanges[] = {
    {"voltage list",
     [](Form& f, SetupOptions& s) {
         f.cmbVoltage.listIndex = 8;
         s.cmbVoltage_Click();
     },
     [](const SetupOptions& s) { return s.SavedVoltageCmd; },
     [](const Form& f, const Form& was) {
         return f.cmbVoltage.listIndex != was.cmbVoltage.listIndex;
     }},
    {"warm-up list",
     [](Form& f, SetupOptions& s) {
         f.cmbWarmUp.listIndex = f.cmbWarmUp.listIndex == 6 ? 7 : 6;
         s.cmbWarmUp_Click();
     },
     [](const SetupOptions& s) { return s.SavedWarmUpCmd; },
     [](const Form& f, const Form& was) {
         return f.cmbWarmUp.listIndex != was.cmbWarmUp.listIndex;
     }},
    {"backlight manual",
     [](Form& f, SetupOptions& s) {
         f.optSetInterval.value = false;
         f.optBkLghtMan.value = true;
         s.optBkLghtMan_Click();
     },
     [](const SetupOptions& s) { return s.SavedBacklightCmd; },
     [](const Form& f, const Form&) { return f.optBkLghtMan.value && !f.cmbBLTime.enabled; }},
    {"display mode",
     [](Form& f, SetupOptions& s) {
         f.optTitle.value = false;
         f.optDateTime.value = true;
         s.optDateTime_Click();
     },
     [](const SetupOptions& s) { return s.SavedDisplayCmd; },
     [](const Form& f, const Form&) { return f.optDateTime.value && !f.optTitle.value; }},
};

TEST_F(ConfirmedChangesTest, AcceptedChangeBecomesTheRememberedLine) {
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.name);
        const std::string before = c.saved(setup);
        const Form was = f;
        c.change(f, setup);
        EXPECT_EQ(c.saved(setup), before) << "remembered before the logger accepted it";
        runUntilIdle();
        EXPECT_EQ(c.saved(setup), lastLine());
        EXPECT_NE(c.saved(setup), before);
        EXPECT_TRUE(c.showsChange(f, was));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConfirmedChangesTest, RefusedChangeShowsTheLoggersValueAgainAndKeepsTheRememberedLine) {
    accepting = false;  // the logger echoes but never accepts: the transmitter gives up
    const Form confirmed = f;
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.name);
        const std::string before = c.saved(setup);
        c.change(f, setup);
        runUntilIdle();
        EXPECT_EQ(logger.count(lastLine()), 6);
        EXPECT_EQ(c.saved(setup), before);
        EXPECT_FALSE(c.showsChange(f, confirmed));
    }
    EXPECT_EQ(f.cmbVoltage.listIndex, confirmed.cmbVoltage.listIndex);
    EXPECT_EQ(f.cmbVoltage.back, kInStep);
    EXPECT_TRUE(f.optTitle.value);
    EXPECT_TRUE(f.optSetInterval.value);
    EXPECT_TRUE(f.cmbBLTime.enabled);
}

TEST_F(ConfirmedChangesTest, SilentLoggerUndoesTheDisplayModeChange) {
    logger.echo = false;
    f.optTitle.value = false;
    f.optDateTime.value = true;
    setup.optDateTime_Click();
    runUntilIdle();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
    EXPECT_TRUE(f.optTitle.value);
    EXPECT_FALSE(f.optDateTime.value);
    EXPECT_EQ(setup.SavedDisplayCmd, "RST T");
}

TEST_F(ConfirmedChangesTest, ListChangedWhileBusyReturnsToTheLoggersValue) {
    const int confirmedVoltage = f.cmbVoltage.listIndex;
    f.cmbWarmUp.listIndex = 6;
    setup.cmbWarmUp_Click();  // in flight
    f.cmbVoltage.listIndex = 8;
    setup.cmbVoltage_Click();  // refused
    EXPECT_EQ(dialogs.last().text, "BUSY... Please try again in a moment.");
    EXPECT_EQ(f.cmbVoltage.listIndex, confirmedVoltage);
    EXPECT_EQ(f.cmbVoltage.back, kInStep);
    runUntilIdle();
    // The line in flight is not disturbed by the refused one.
    EXPECT_EQ(setup.SavedWarmUpCmd, lastLine());
    EXPECT_EQ(setup.SavedVoltageCmd, "SOV C2");
}

TEST_F(ConfirmedChangesTest, LoggerLostWithATypedIntervalInFlightIsSaid) {
    f.txtLogInterval.text = "00:05:00";
    f.txtLogInterval.back = kWhite;
    setup.IntervalEntered(true);
    tick2(3);  // part of the line is out
    port.ctsLine = false;
    tick1();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_NE(dialogs.last().text.find("TBW 00:05:00"), std::string::npos);
    EXPECT_EQ(f.txtLogInterval.back, kWhite);  // typed, never confirmed
    EXPECT_EQ(f.txtLogInterval.text, "00:05:00");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 00:10:00");
}

}  // namespace
}  // namespace kv::test
