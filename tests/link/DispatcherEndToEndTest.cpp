#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// A logger on port 1 that echoes every character and accepts the lines it knows with "*" and
// its reply. Lines queued with a leading CR are recorded without it.
class ScriptedLoggerTest : public EngineFixture {
protected:
    std::map<std::string, std::string> replies;
    std::vector<std::string> lines;

    void SetUp() override {
        port.responder = [this](std::string_view bytes) {
            for (char c : bytes) {
                port.feed(std::string_view(&c, 1));
                if (c != '\r') {
                    pending_ += c;
                    continue;
                }
                if (pending_.empty()) continue;  // a leading CR
                lines.push_back(pending_);
                auto it = replies.find(pending_);
                if (it != replies.end()) port.feed("*" + it->second);
                pending_.clear();
            }
        };
    }
    static std::string identification(const std::string& version) {
        return "Varsko Designs, Inc.; Firmware Ver. " + version + " 05/20/09 ; S/N 2900000\r\n";
    }
    // The window running: Timer2 every 10 ms, Timer1 every 100 ms.
    void run(int milliseconds) {
        for (int t = 10; t <= milliseconds; t += 10) {
            tick2();
            if (t % 100 == 0) tick1();
        }
    }

private:
    std::string pending_;
};

// The example block of firmware 3.16 (Title display, 5 Volts, 00:10:00, 5 Seconds, backlight
// auto 10 s), as the logger sends it after the acceptance mark.
const std::string kExampleSetupReply =
    "\n0000"
    "08"
    "C2"
    "00000000"
    "001000"
    "0000"
    "32"
    "0B"
    "00"
    "\r\n>";

TEST_F(ScriptedLoggerTest, StartUpReadsTheIdentificationThenTheSetupBlockAndStops) {
    replies["RST"] = identification("3.16");
    replies["GED XA00000"] = kExampleSetupReply;
    startUp();
    run(5000);
    EXPECT_EQ(lines, (std::vector<std::string>{"RST", "GED XA00000"}));
    EXPECT_EQ(engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_EQ(engine.setup.SavedIntervalCmd, "TBW 00:10:00");
    EXPECT_TRUE(dialogs.shown.empty());

    // Identified and loaded: the other tabs are open now.
    engine.form.tabControl.tab = 1;
    run(100);
    EXPECT_EQ(engine.form.tabControl.tab, 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ScriptedLoggerTest, OldFirmwareIsOnlyIdentified) {
    replies["RST"] = identification("1.07");
    startUp();
    run(5000);
    EXPECT_EQ(lines, (std::vector<std::string>{"RST"}));
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_FALSE(engine.SetupLoaded);
}

// A setup block that cannot be decoded is asked for again by the watchdog, four times, and then
// the user is told; the logger is never asked again and again without end.
TEST_F(ScriptedLoggerTest, AnUndecodableSetupBlockIsAskedForFourTimesMoreThenTheUserIsTold) {
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"one short (49)", kExampleSetupReply.substr(0, kExampleSetupReply.size() - 2) + ">"},
        {"one long (51)", kExampleSetupReply + ">"},
        {"not a block", "\n0000\r\n"},
        {"damaged data", "\n0000\xff\xfe" + kExampleSetupReply.substr(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort freshPort;
        FakeDialogs freshDialogs;
        Engine fresh{freshPort, freshDialogs, clock};
        std::vector<std::string> sent;
        std::string pending;
        freshPort.responder = [&](std::string_view bytes) {
            for (char ch : bytes) {
                freshPort.feed(std::string_view(&ch, 1));
                if (ch != '\r') {
                    pending += ch;
                    continue;
                }
                if (pending.empty()) continue;
                sent.push_back(pending);
                freshPort.feed("*" + (pending == "RST" ? identification("3.16") : c.reply));
                pending.clear();
            }
        };
        fresh.Form_Initialize();
        fresh.Form_Load();
        for (int t = 10; t <= 30000; t += 10) {
            fresh.Timer2_Timer();
            if (t % 100 == 0) fresh.Timer1_Timer();
        }
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "GED XA00000"), 5);
        EXPECT_FALSE(fresh.SetupLoaded);
        EXPECT_TRUE(fresh.form.txtLogInterval.back != kInStep);
        ASSERT_FALSE(freshDialogs.shown.empty());
        EXPECT_EQ(freshDialogs.shown.front().text, "Please turn Keldervox off, then back on.");
        EXPECT_EQ(freshDialogs.shown.front().title, "Communications Error:");
    }
}

TEST_F(ScriptedLoggerTest, TimeThenDate) {
    replies["RST"] = identification("3.16");
    replies["GED XA00000"] = kExampleSetupReply;
    replies["STM 09:05:07"] = "\r\n";
    replies["SDT 02/03/24"] = "\r\n";
    startUp();
    run(3000);
    engine.setup.SendDateTimeNow();  // PC time: 3 February 2024, 9:05:07
    run(2000);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"RST", "GED XA00000", "STM 09:05:07", "SDT 02/03/24"}));
}

}  // namespace
}  // namespace kv::test
