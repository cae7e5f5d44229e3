#include <numeric>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

constexpr const char* kNotFoundText =
    "Keldervox NOT FOUND\rPlease be sure a Keldervox is attached to a serial port and is "
    "powered up.";

std::vector<int> Range(int from, int to) {
    std::vector<int> v(static_cast<size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}

class PortSearchTest : public EngineFixture {
protected:
    ScriptedLogger logger{port};
    int identLines() const { return logger.count("RST"); }

    // Nothing on any port answers.
    void silentPorts() {
        logger.echo = false;
        logger.afterLine = [](const std::string&) { return std::string(); };
    }
    // "UPDATE  Displays" while no logger has been found: a search from the first port.
    void search() { engine.search.Command4_Click(); }
    void runUntilPrompt(int limit = 20000) {
        for (int t = 0; t < limit && dialogs.shown.empty(); ++t) tick2();
    }
    // The ticks until the identification text shows; -1 when it does not within `limit`.
    int ticksUntilIdentified(int limit = 2000) {
        for (int t = 1; t <= limit; ++t) {
            tick2();
            if (t % 10 == 0) tick1();
            if (!engine.form.lblKeldervox.caption.empty()) return t;
        }
        return -1;
    }
};

TEST_F(PortSearchTest, NoPortOpensPromptsAfterEightAttempts) {
    // A group is being read when the adapter goes, and the user has all ports searched anew.
    loggerIdentified();
    engine.form.cmbCurveNum.listIndex = 3;
    engine.groups.cmbCurveNum_Click();
    tick2(3);
    ASSERT_TRUE(engine.CurveLoad);
    port.present.clear();
    port.openAttempts.clear();
    port.written.clear();
    engine.search.Restart();

    EXPECT_EQ(port.openAttempts, Range(1, 8));
    EXPECT_TRUE(port.written.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kNotFoundText);
    EXPECT_EQ(dialogs.last().title, "COMMUNICATIONS ERROR");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::NotFound);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_TRUE(engine.quitRequested);  // Cancel ends the program
}

// The wait multiplier is only ever raised during a run: a line that came back short on one port
// keeps the longer wait for the ports after it and for a second search.
TEST_F(PortSearchTest, TheRaisedWaitIsKeptOnEveryLaterPortAndSearch) {
    port.present = {1, 2};
    logger.afterLine = [this](const std::string& line) {
        if (line.empty()) return std::string();
        return port.commPort() == 1 ? std::string("yy") : replies(line);
    };
    search();
    for (int t = 1; t < 20000 && port.commPort() == 1; ++t) {
        tick2();
        if (t % 10 == 0) tick1();  // the main tick sees CTS high: cut-short replies count
    }
    ASSERT_EQ(port.commPort(), 2);
    const int16_t raised = engine.xmt.SSdoubler;
    EXPECT_GT(raised, kInitialSSdoubler);
    search();
    EXPECT_EQ(engine.xmt.SSdoubler, raised);
}

TEST_F(PortSearchTest, RetrySearchesAgainFromTheFirstPort) {
    port.present.clear();
    dialogs.answers = {Dialogs::Answer::Retry, Dialogs::Answer::Cancel};
    search();
    std::vector<int> twice = Range(1, 8);
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(port.openAttempts, twice);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(engine.quitRequested);
}

TEST_F(PortSearchTest, RetryFindsALoggerPluggedInMeanwhile) {
    port.present.clear();
    dialogs.whileOpen = [this](const FakeDialogs::Shown&) { port.present = {2}; };
    dialogs.answers = {Dialogs::Answer::Retry};
    search();
    EXPECT_FALSE(engine.quitRequested);
    EXPECT_EQ(port.commPort(), 2);
    EXPECT_EQ(sentWithin(5), "\rRST\r");
}

TEST_F(PortSearchTest, FirstPortThatOpensIsProbed) {
    port.present = {3, 4};
    search();
    EXPECT_EQ(port.openAttempts, Range(1, 3));
    EXPECT_EQ(port.commPort(), 3);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(sentWithin(5), "\rRST\r");  // from the next tick on
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PortSearchTest, SilentDeviceGetsFourAttemptsBeforeTheNextPort) {
    port.present = {1, 2};
    silentPorts();
    std::vector<int> probedOn;
    logger.afterLine = [&](const std::string& line) {
        if (line == "RST") probedOn.push_back(port.commPort());
        return std::string();
    };
    search();
    runUntilPrompt();
    EXPECT_EQ(probedOn, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(port.openAttempts, Range(1, 8));
    EXPECT_EQ(clock.pauseCount, 2 * 3);  // three resends on each port
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kNotFoundText);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::NotFound);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PortSearchTest, PortsAboveEightAreProbedWhileTheyOpen) {
    port.present = {8, 9, 10, 12};
    silentPorts();
    int probes = 0;
    port.responder = [&](std::string_view bytes) {
        if (bytes == "R") ++probes;
    };
    search();
    runUntilPrompt();
    EXPECT_EQ(port.openAttempts, Range(1, 11));  // ends at 11, the first gap above 8
    EXPECT_EQ(probes, 3 * 4);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(PortSearchTest, SearchStopsAtTheHighestPort) {
    for (int p = 1; p <= 40; ++p) port.present.insert(p);
    silentPorts();
    search();
    runUntilPrompt(200000);
    EXPECT_EQ(port.openAttempts, Range(1, kHighestPort));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(PortSearchTest, DeviceThatEchoesButNeverAcceptsGetsSixAttempts) {
    port.present = {1};
    logger.afterLine = [](const std::string&) { return std::string(); };  // echo only
    search();
    runUntilPrompt();
    EXPECT_EQ(identLines(), 6);
    EXPECT_EQ(port.openAttempts, Range(1, 8));
    EXPECT_EQ(port.written.find('\x03'), std::string::npos);
    EXPECT_EQ(dialogs.last().text, kNotFoundText);
}

TEST_F(PortSearchTest, LoggerOnALaterPortIsIdentified) {
    port.present = {1, 2};
    logger.afterLine = [this](const std::string& line) {
        if (line != "RST" || port.commPort() != 2) return std::string();
        return "*" + IdentText(kMaker, "3.16", "S/N 2900000");
    };
    search();
    ASSERT_GT(ticksUntilIdentified(), 0);
    EXPECT_EQ(port.commPort(), 2);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
    EXPECT_EQ(identLines(), 6 + 1);  // port 1 echoed without accepting six times
    EXPECT_TRUE(dialogs.shown.empty());
    // The setup block fetch follows an identification with firmware 1.08 or later.
    EXPECT_EQ(sentWithin(13), "\rGED XA00000\r");
}

TEST_F(PortSearchTest, FindLoggerClosesTheOpenPortAndLeavesBinaryMode) {
    // Port 1 open in the loader's binary mode; then its device goes away and the user asks for
    // a search. Port 1 left open would count as opened again.
    port.present = {1, 2};
    port.setCommPort(1);
    port.open();
    engine.xmt.EnterBinaryMode();
    port.present = {2};
    search();
    EXPECT_EQ(port.commPort(), 2);
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
}

TEST_F(PortSearchTest, OpenPortCountsAnOpenPortAsSuccess) {
    port.present = {1};
    port.setCommPort(1);
    EXPECT_TRUE(engine.search.OpenPort());
    EXPECT_TRUE(engine.search.OpenPort());
    port.close();
    port.setCommPort(5);
    EXPECT_FALSE(engine.search.OpenPort());
}

// "UPDATE  Displays" with a logger found, by what it has told the program so far.
TEST_F(PortSearchTest, UpdateDisplaysByIdentificationState) {
    struct Case {
        const char* firmware;
        bool switchedOff;  // since identified: its identification is forgotten
        const char* queued;
        const char* box;
    } cases[] = {
        {"3.16", true, "\rRST", nullptr},
        {"3.16", false, "\rGED XA00000", nullptr},
        {"1.08", false, "\rGED XA00000", nullptr},
        {"1.07", false, "", "Can't retrieve data.\rThe Keldervox's OS should be updated."},
        {"0.00", false, "", nullptr},  // no version to go by: nothing to ask for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + (c.switchedOff ? " switched off" : ""));
        loggerIdentified(c.firmware);
        if (c.switchedOff) switchedOffAndOn();
        dialogs.shown.clear();
        port.written.clear();
        engine.search.Command4_Click();
        const std::string queued = c.queued;
        EXPECT_EQ(sentWithin(14), queued.empty() ? "" : queued + "\r");
        if (c.box) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.last().text, c.box);
            EXPECT_EQ(dialogs.last().title, "Upgrade Warning!");
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
    }
}

TEST_F(PortSearchTest, UpdateDisplaysSearchesAgainWhenNothingWasFound) {
    // The search has reached port 6 and is sending its identification line there when the
    // user plugs the logger into port 1 and asks again.
    port.present = {6};
    startUp();
    tick2(2);
    ASSERT_EQ(port.commPort(), 6);
    ASSERT_EQ(port.written, "\rR");
    port.present = {1, 6};
    port.openAttempts.clear();
    port.written.clear();
    engine.search.Command4_Click();
    EXPECT_EQ(port.openAttempts, std::vector<int>{1});
    EXPECT_EQ(sentWithin(5), "\rRST\r");  // a line of its own, from its first character
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

constexpr const char* kDemoOfferText =
    "You are about enter the DEMO MODE.\rThis Pseudo-Operational mode will allow you to\r"
    "browse around, do calibrations, make graphs, etc.";

class NotFoundPromptTest : public PortSearchTest {
protected:
    int portListShown = 0;
    void SetUp() override {
        engine.search.choosePort = [this] { ++portListShown; };
    }
};

// A remembered port with nothing on it: "Choose Port..." leads to the port list, and the port
// picked there is searched, so the program is never left with only Cancel.
TEST_F(NotFoundPromptTest, ChoosePortOpensThePortListAndThePickIsSearched) {
    port.present.clear();
    dialogs.answers = {Dialogs::Answer::ChoosePort};
    search();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kNotFoundText);
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::NotFound);
    EXPECT_EQ(portListShown, 1);
    EXPECT_FALSE(engine.quitRequested);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::NotFound);
    EXPECT_TRUE(port.written.empty());

    // The user picks the port the logger is on.
    port.present = {1};
    logger.afterLine = [](const std::string& line) {
        if (line != "RST") return std::string();
        return "*" + IdentText(kMaker, "3.16", "S/N 2900000");
    };
    engine.search.Restart();
    ASSERT_GT(ticksUntilIdentified(), 0);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(NotFoundPromptTest, WorkOfflineOffersTheDemoModeAndEntersIt) {
    port.present.clear();
    dialogs.answers = {Dialogs::Answer::WorkOffline, Dialogs::Answer::Ok};
    search();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, kDemoOfferText);
    EXPECT_EQ(dialogs.shown[1].title, "Demo Mode?");
    EXPECT_EQ(dialogs.shown[1].buttons, Dialogs::Buttons::OkCancel);
    EXPECT_FALSE(engine.quitRequested);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Demo);
    EXPECT_EQ(portListShown, 0);
    EXPECT_EQ(port.openAttempts, Range(1, 8));  // the search ended with the offer
}

TEST_F(NotFoundPromptTest, CancellingTheDemoOfferReturnsToThePrompt) {
    port.present.clear();
    dialogs.answers = {Dialogs::Answer::WorkOffline, Dialogs::Answer::Cancel,
                       Dialogs::Answer::Cancel};
    search();
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].text, kNotFoundText);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::NotFound);
    EXPECT_TRUE(engine.quitRequested);
}

// Without a port list to show (the command line), the answer ends the search and nothing else.
TEST_F(PortSearchTest, ChoosePortWithoutAPortListEndsTheSearchOnly) {
    port.present.clear();
    dialogs.answers = {Dialogs::Answer::ChoosePort};
    search();
    EXPECT_FALSE(engine.quitRequested);
    EXPECT_EQ(port.openAttempts, Range(1, 8));
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// In demo mode a port chosen asks first; OK leaves the demo and finds the logger there, Cancel
// keeps the demo and touches no port.
TEST_F(PortSearchTest, ChoosingAPortInDemoModeLeavesItOnceConfirmed) {
    logger.afterLine = [](const std::string& line) {
        if (line != "RST") return std::string();
        return "*" + IdentText(kMaker, "3.16", "S/N 2900000");
    };
    engine.startInDemoMode = true;
    startUp();
    ASSERT_TRUE(engine.DemoMode);
    port.present = {1};
    const auto opened = port.openAttempts.size();

    dialogs.answers = {Dialogs::Answer::Cancel};
    EXPECT_FALSE(engine.search.ConfirmLeavingDemo("/dev/ttyUSB0"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Leave the DEMO MODE and look for a Keldervox on /dev/ttyUSB0?\rWhat the demo "
              "shows is not kept.");
    EXPECT_EQ(dialogs.last().title, "Demo Mode?");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::OkCancel);
    EXPECT_TRUE(engine.DemoMode);
    EXPECT_EQ(port.openAttempts.size(), opened);

    dialogs.answers = {Dialogs::Answer::Ok};
    ASSERT_TRUE(engine.search.ConfirmLeavingDemo("/dev/ttyUSB0"));
    EXPECT_FALSE(engine.DemoMode);
    engine.search.Restart();
    for (int t = 0; t < 2000 && !engine.PortFound; ++t) tick2();
    EXPECT_TRUE(engine.PortFound);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
}

// The demo has no setup block to choose the options from: each pair shows one choice.
TEST_F(PortSearchTest, DemoModeShowsAChoiceInEveryOptionPair) {
    startUpInDemoMode();
    const Form& f = engine.form;
    EXPECT_NE(f.optTitle.value, f.optDateTime.value);
    EXPECT_NE(f.optSetInterval.value, f.optBkLghtMan.value);
    EXPECT_NE(f.optLow.value, f.optHigh.value);
    EXPECT_EQ(f.cmbBLTime.enabled, f.optSetInterval.value);
}

}  // namespace
}  // namespace kv::test
