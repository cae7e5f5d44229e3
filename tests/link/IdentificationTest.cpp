#include <algorithm>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

constexpr const char* kRequired =
    "\rTo use this GUI program the attached Keldervox REQUIRES \ran upgrade to Version 3.03 or "
    "greater.\r\rThe latest operating system is ready for transfer.\r\rIMPORTANT NOTE: Any "
    "previous calibration data will be lost.\r\rUpon completion, follow instructions on how "
    "initialize memory\rusing the 'ClearCal.txt' file.";
constexpr const char* kRecommended =
    "\rFor the latest Keldervox updates, it is recommended that the operating\rsystem of the "
    "attached Keldervox be updated to be Ver. 3.16, or greater.\r\rThe latest operating system "
    "is ready for transfer.\r\rThis process should take less than five minutes and will not "
    "affect any\rfield data, or calibrations, currently stored in the Keldervox's memory.\r\rNo "
    "disassembly is required.";

// A window that starts on a fake port whose logger answers each identification line with the
// next of `answers` (its echo included; the last answer repeats) and every other line as the
// virtual logger does. The window's start-up sends the line; its reply is read on the 35th tick.
class Station : public FakePortWindow {
public:
    explicit Station(std::vector<std::string> answers) : answers_(std::move(answers)) {
        engine.AppFolder = "/opt/kv";
        logger.echo = false;
        script.raw = [this](const std::string& line) -> std::optional<std::string> {
            if (line != "RST") return std::nullopt;
            return answers_[std::min(answered_++, answers_.size() - 1)];
        };
        logger.afterLine = [this](const std::string& line) { return script(line); };
    }

    void start() {
        startUp();
        run(kIdentReadTick);
    }
    // The logger switched off and on: the main tick sees CTS go and come back, and asks who it
    // is again.
    void switchedOffAndOnAgain() {
        switchedOffAndOn();
        tick1();
        run(kIdentReadTick);
    }
    // What the program sends in the next ticks: the setup fetch after an identification it
    // took from a logger of firmware 1.08 or later, the identification line again after a reply
    // it could not take.
    std::string next() { return sentWithin(14); }
    // The identification text the program keeps, as the debug view shows it.
    std::string keptText() { return viewed("SNstring"); }
    // The transmitter's last reply, as the debug view shows it.
    std::string lastReply() { return viewed("EchoString"); }

    ScriptedLogger logger{port};
    RawOrReplies script{replies};

    static constexpr int kIdentReadTick = 35;  // W = 34.29 ticks

private:
    std::vector<std::string> answers_;
    size_t answered_ = 0;
};

const std::string kEcho = "\rRST\r*";
const std::string kSetupFetchSent = "\rGED XA00000\r";
const std::string kIdentSentAgain = "\rRST\r";

// What the program takes from an identification reply: where the prefix may stand behind the
// echo, how much of the text it keeps for each maker, the label for each serial form.
TEST(IdentificationTest, ParseByPrefixPositionAndSerialForm) {
    struct Case {
        const char* name;
        std::string reply;
        std::string kept;
        std::string label;
        double version;
        std::string next;
    };
    const std::string pad(20, '-');  // a long tail, so 73 characters are there
    const std::string maker = IdentText(kMaker, "3.16", "S/N 2900000", pad);
    const std::string dealer = IdentText(kDealer, "3.10", "S/N 2900000", pad);
    const std::string shortTail = IdentText(kMaker, "3.16", "S/N 2900000", "\r");
    const std::string oldFirmware = IdentText(kMaker, "1.07", "S/N 2900000", pad);
    const std::string label316 = "Keldervox:  S/N 2900000  Ver. 3.16";
    const Case cases[] = {
        {"maker behind echo", kEcho + maker, maker.substr(0, 73), label316, 3.16, kSetupFetchSent},
        {"echo's first CR lost", "RST\r*" + maker, maker.substr(0, 73), label316, 3.16,
         kSetupFetchSent},
        {"dealer keeps 70", kEcho + dealer, dealer.substr(0, 70),
         "Keldervox:  S/N 2900000  Ver. 3.10", 3.10, kSetupFetchSent},
        {"reply ends sooner", kEcho + shortTail, shortTail, label316, 3.16, kSetupFetchSent},
        {"A0 serial", kEcho + IdentText(kMaker, "3.16", "S/N A012345", "\r\n"),
         IdentText(kMaker, "3.16", "S/N A012345", "\r\n"), "Keldervox:  S/N A0123  Ver. 3.16", 3.16,
         kSetupFetchSent},
        {"A2 serial", kEcho + IdentText(kMaker, "3.16", "S/N A2123456", "\r\n"),
         IdentText(kMaker, "3.16", "S/N A2123456", "\r\n"), "Keldervox:  S/N 2123456  Ver. 3.16",
         3.16, kSetupFetchSent},
        {"0 serial", kEcho + IdentText(kMaker, "3.16", "S/N 0123456", "\r\n"),
         IdentText(kMaker, "3.16", "S/N 0123456", "\r\n"), "Keldervox:  S/N A0123  Ver. 3.16", 3.16,
         kSetupFetchSent},
        // Six characters of echo and eight of noise: the prefix at 15, the last place it may be.
        {"prefix at 15", kEcho + std::string(8, '.') + maker, maker.substr(0, 73), label316, 3.16,
         kSetupFetchSent},
        {"prefix at 16", kEcho + std::string(9, '.') + maker, "", "", 0, kIdentSentAgain},
        {"old firmware", kEcho + oldFirmware, oldFirmware.substr(0, 73),
         "Keldervox:  S/N 2900000  Ver. 1.07", 1.07, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Station station({c.reply});
        station.start();
        EXPECT_EQ(station.keptText(), c.kept);
        EXPECT_EQ(station.engine.form.lblKeldervox.caption, c.label);
        EXPECT_EQ(station.engine.FirmwareVersion, c.version);
        EXPECT_EQ(station.next(), c.next);
    }
}

// A reply that lost or garbled characters is no identification: a technician would copy a
// wrong serial number, and a garbled version could open the required-upgrade notice.
TEST(IdentificationTest, GarbledIdentificationIsNotTaken) {
    const std::string good = IdentText(kMaker, "3.16", "S/N 2900000");
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"character lost before the serial", good.substr(0, 44) + good.substr(45)},
        {"character lost in the version", IdentText(kMaker, "3.6", "S/N 2900000") + "----"},
        {"letter in the version", IdentText(kMaker, "3n16", "S/N 2900000")},
        {"blank before the version lost", good.substr(0, 35) + good.substr(36) + "-"},
        {"digit lost in the serial", IdentText(kMaker, "3.16", "S/N 290000") + "--"},
        {"reply ends before the serial", good.substr(0, 56) + std::string(10, '\r')},
        {"dealer, serial garbled", IdentText(kDealer, "3.10", "S/N 29?0000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Station station({kEcho + c.reply});
        station.start();
        EXPECT_EQ(station.keptText(), "");
        EXPECT_EQ(station.engine.FirmwareVersion, 0);
        EXPECT_EQ(station.engine.form.lblKeldervox.caption, "");
        EXPECT_FALSE(station.engine.form.frmUpgrade.visible);
        EXPECT_EQ(station.next(), kIdentSentAgain);
    }
}

// Every well-formed identification of both makers' forms is taken as it always was.
TEST(IdentificationTest, WellFormedIdentificationsOfBothFormsAreTaken) {
    for (const auto prefix : {kMaker, kDealer}) {
        for (const char* serial : {"S/N 2900000", "S/N A012345", "S/N A2123456", "S/N 0123456"}) {
            for (const char* tail : {"", "\r", "\r\n", "--------------------"}) {
                const std::string text = IdentText(prefix, "3.16", serial, tail);
                SCOPED_TRACE(text);
                EXPECT_TRUE(IdentificationWellFormed(text));
                Station station({kEcho + text});
                station.start();
                EXPECT_FALSE(station.engine.form.lblKeldervox.caption.empty());
                EXPECT_EQ(station.engine.FirmwareVersion, 3.16);
                EXPECT_EQ(station.next(), kSetupFetchSent);
            }
        }
    }
}

// Every row of the serial label table, with the shortest serial number of its form: the form
// is recognised and labelled as the table says. The same serial with one character lost is a
// damaged line and is not taken.
TEST(IdentificationTest, SerialLabelTableRowByRow) {
    struct Case {
        const char* row;
        const char* serial;
        const char* label;  // nullptr: refused
    } cases[] = {
        {"A0", "S/N A0123", "Keldervox:  S/N A0123  Ver. 3.16"},
        {"A0, longer", "S/N A012345", "Keldervox:  S/N A0123  Ver. 3.16"},
        {"A0, lost a digit", "S/N A012", nullptr},
        {"A2", "S/N A2123456", "Keldervox:  S/N 2123456  Ver. 3.16"},
        {"A2, lost a digit", "S/N A212345", nullptr},
        {"character 57 is 0", "S/N 0123", "Keldervox:  S/N A0123  Ver. 3.16"},
        {"character 57 is 0, longer", "S/N 0123456", "Keldervox:  S/N A0123  Ver. 3.16"},
        {"character 57 is 0, lost a digit", "S/N 012", nullptr},
        {"any other", "S/N 2900000", "Keldervox:  S/N 2900000  Ver. 3.16"},
        {"any other, letters", "S/N B1234567", "Keldervox:  S/N B123456  Ver. 3.16"},
        {"any other, lost a digit", "S/N 290000", nullptr},
        {"any other, garbled", "S/N 29?0000", nullptr},
    };
    for (const auto prefix : {kMaker, kDealer}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(prefix.substr(0, 6)) + " " + c.row);
            const std::string text = IdentText(prefix, "3.16", c.serial, "\r\n");
            EXPECT_EQ(IdentificationWellFormed(text), c.label != nullptr);
            Station station({kEcho + text});
            station.start();
            EXPECT_EQ(station.engine.form.lblKeldervox.caption, c.label ? c.label : "");
            EXPECT_EQ(station.engine.FirmwareVersion, c.label ? 3.16 : 0);
            EXPECT_EQ(station.next(), c.label ? kSetupFetchSent : kIdentSentAgain);
        }
    }
}

// Firmware 1.07 sends no setup block, so nothing else hides the hint.
TEST(IdentificationTest, TakingTheTextHidesTheTypingHint) {
    Station station({kEcho + IdentText(kMaker, "1.07", "S/N 2900000", "\r\n")});
    station.start();
    station.engine.setup.txtTime_Change();
    ASSERT_TRUE(station.engine.form.lblHitEnter.visible);
    station.switchedOffAndOnAgain();
    EXPECT_FALSE(station.engine.form.lblHitEnter.visible);
}

// Fewer than 64 characters: nothing is taken, and the line is sent again.
TEST(IdentificationTest, ShortReplyChangesNothing) {
    const std::string reply = kEcho + IdentText(kMaker, "3.16", "S/N 2900000", "").substr(0, 57);
    ASSERT_EQ(reply.size(), 63u);
    Station station({reply});
    station.start();
    EXPECT_EQ(station.keptText(), "");
    EXPECT_EQ(station.engine.FirmwareVersion, 0);
    EXPECT_EQ(station.engine.form.lblKeldervox.caption, "");
    EXPECT_EQ(station.next(), kIdentSentAgain);
}

// Below firmware 1.08 the date-and-time display line is the identification line, and the logger
// answers it as one. A reply without a prefix keeps the identification in force; the dealer's
// kept text is taken again from what was kept (the typing hint goes with it), the maker's is not.
TEST(IdentificationTest, ReplyWithoutPrefixKeepsTheEarlierIdentification) {
    for (const auto prefix : {kMaker, kDealer}) {
        SCOPED_TRACE(std::string(prefix.substr(0, 6)));
        const std::string text = IdentText(prefix, "1.07", "S/N 2900000", "\r\n");
        Station station({kEcho + text, kEcho + std::string(70, 'z')});
        station.start();
        const std::string label = station.engine.form.lblKeldervox.caption;
        ASSERT_EQ(label, "Keldervox:  S/N 2900000  Ver. 1.07");
        station.engine.setup.txtTime_Change();
        ASSERT_TRUE(station.engine.form.lblHitEnter.visible);

        station.engine.setup.optDateTime_Click();
        station.run(Station::kIdentReadTick);

        EXPECT_EQ(station.lastReply(), kEcho + std::string(70, 'z'));
        EXPECT_EQ(station.keptText(), text);
        EXPECT_EQ(station.engine.FirmwareVersion, 1.07);
        EXPECT_EQ(station.engine.form.lblKeldervox.caption, label);
        EXPECT_EQ(station.engine.form.lblHitEnter.visible, prefix == kMaker);
        EXPECT_EQ(station.next(), "");  // accepted on its echo: nothing more to send
    }
}

// Load flags, the group selector and the colour of "UPDATE  Displays" by version, when the
// identification comes at start-up: from 1.08 on the setup block is still to come.
TEST(IdentificationTest, VersionDecidesWhetherTheSetupBlockIsStillToCome) {
    struct Case {
        const char* version;
        Colour button;
        bool flagLoadAfter;
    } cases[] = {
        {"1.07", kButtonGrey, false},
        {"1.08", kUpdateReady, true},
        {"3.16", kUpdateReady, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Station station({kEcho + IdentText(kMaker, c.version, "S/N 2900000", "\r\n")});
        station.startUp();
        station.engine.form.cmbCurveNum.enabled = false;
        station.run(Station::kIdentReadTick);
        EXPECT_EQ(station.engine.form.Command4.back, c.button);
        EXPECT_EQ(station.engine.FlagLoad, c.flagLoadAfter);
        EXPECT_FALSE(station.engine.CurveLoad);
        EXPECT_EQ(station.engine.form.cmbCurveNum.enabled, !c.flagLoadAfter);
    }
}

TEST(IdentificationTest, UpgradeNoticeByVersion) {
    struct Case {
        const char* version;
        const char* notice;  // nullptr: no notice
    } cases[] = {
        {"1.00", kRequired}, {"3.01", kRequired}, {"3.02", kRecommended}, {"3.15", kRecommended},
        {"3.16", nullptr},   {"4.00", nullptr},   {"0.00", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Station station({kEcho + IdentText(kMaker, c.version, "S/N 2900000", "\r\n")});
        station.start();
        const Form& f = station.engine.form;
        if (!c.notice) {
            EXPECT_FALSE(f.frmUpgrade.visible);
            EXPECT_EQ(f.lblUpgrade.caption, "");
            continue;
        }
        EXPECT_TRUE(f.frmUpgrade.visible);
        EXPECT_EQ(f.frmUpgrade.caption, "Upgrade Notice");
        EXPECT_EQ(f.lblUpgrade.caption, c.notice);
        EXPECT_EQ(f.txtHexFilename.text, "/opt/kv/KV316.hex");
        EXPECT_FALSE(f.txtHexFilename.visible);
        EXPECT_TRUE(f.butContinueUpgrade.visible);
        EXPECT_TRUE(f.butAbortUpgrade.visible);
        EXPECT_FALSE(f.Browse.visible);
        EXPECT_FALSE(f.UpLdWindow.visible);
        EXPECT_TRUE(station.port.rts);
    }
}

TEST(IdentificationTest, NoticeTextsAreTheProgramsOwn) {
    EXPECT_EQ(PortSearch::RequiredUpgradeNotice(), kRequired);
    EXPECT_EQ(PortSearch::RecommendedUpgradeNotice(), kRecommended);
}

// The upgrade panel opened by hand on a logger with current firmware (on its image file page, or
// back on its first page after a file that was not found), then "Reset" typed: the
// identification that follows closes the panel, before it asks whether an upgrade runs.
TEST(IdentificationTest, CurrentFirmwareHidesAShownNotice) {
    for (const bool missingFile : {false, true}) {
        SCOPED_TRACE(missingFile ? "first page" : "file page");
        Station station({kEcho + IdentText(kMaker, "3.16", "S/N 2900000", "\r\n")});
        Form& f = station.engine.form;
        station.start();
        station.run(100);
        station.typedIntoIntervalBox("NewKVOS");
        if (missingFile) {
            f.txtHexFilename.text = "/no/such/KV316.hex";
            station.engine.firmware.butContinueUpgrade_Click();
            ASSERT_EQ(station.dialogs.texts(),
                      std::vector<std::string>{"FILE NOT FOUND.\rPlease check filename."});
        }
        ASSERT_TRUE(f.frmUpgrade.visible);

        station.typedIntoIntervalBox("Reset");
        station.run(Station::kIdentReadTick + 10);

        EXPECT_EQ(f.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
        EXPECT_FALSE(f.frmUpgrade.visible);
    }
}

// The required notice's "OK" opens the image file page; the date-and-time display line of
// firmware 1.07 then brings the identification again, which must not put the notice back.
TEST(IdentificationTest, NoNoticeWhileAnUpgradeRuns) {
    Station station({kEcho + IdentText(kMaker, "1.07", "S/N 2900000", "\r\n")});
    station.start();
    ASSERT_EQ(station.engine.form.lblUpgrade.caption, kRequired);
    station.engine.firmware.butContinueUpgrade_Click();
    const std::string filePage = station.engine.form.lblUpgrade.caption;
    ASSERT_NE(filePage, kRequired);

    station.engine.setup.optDateTime_Click();
    station.run(Station::kIdentReadTick);

    EXPECT_EQ(station.engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 1.07");
    EXPECT_TRUE(station.engine.form.frmUpgrade.visible);
    EXPECT_EQ(station.engine.form.lblUpgrade.caption, filePage);
}

TEST(IdentificationTest, DemoEntryShowsNoLoggerAndSendsNothing) {
    Station station({});
    Engine& e = station.engine;
    station.startUpInDemoMode();
    EXPECT_EQ(e.connection.state(), ConnectionStatus::State::Demo);
    EXPECT_TRUE(e.SetupLoaded);
    EXPECT_FALSE(e.FlagLoad);
    EXPECT_EQ(station.lastReply(),
              "Varsko Designs, Inc. ; Firmware Ver. 3.00 05/20/09 ; S/N 2900000");
    // The demo text has a blank before the semicolon: neither prefix matches.
    EXPECT_EQ(station.keptText(), "");
    EXPECT_EQ(e.FirmwareVersion, 0);
    EXPECT_EQ(e.form.lblKeldervox.caption, "");
    for (const Control* c : std::initializer_list<const Control*>{
             &e.form.txtDate, &e.form.txtTime, &e.form.cmbWarmUp, &e.form.cmbBLTime,
             &e.form.cmbVoltage, &e.form.txtLogInterval}) {
        EXPECT_EQ(c->back, kInStep);
    }
    EXPECT_TRUE(station.port.openAttempts.empty());
    e.search.Command4_Click();
    station.run(100);
    EXPECT_TRUE(station.port.written.empty());
}

}  // namespace
}  // namespace kv::test

#include "link/IdentificationFields.h"

namespace kv::test {
namespace {

TEST(IdentificationFields, MakerFirmwareAndSerialApart) {
    const struct {
        std::string text;
        IdentificationFields expected;
    } cases[] = {
        {IdentText(kMaker, "3.16", "S/N 2900000"), {"Varsko Designs, Inc.", "3.16", "2900000"}},
        {IdentText(kDealer, "3.05", "S/N A1234 x"), {"Quendal Instruments", "3.05", "A1234"}},
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) {
        const IdentificationFields got = SplitIdentification(c.text);
        EXPECT_EQ(got.maker, c.expected.maker) << c.text;
        EXPECT_EQ(got.firmware, c.expected.firmware) << c.text;
        EXPECT_EQ(got.serial, c.expected.serial) << c.text;
    }
    // The history's name for a logger: its serial number, or the whole text without one.
    EXPECT_EQ(LoggerSerial(IdentText(kMaker, "3.16", "S/N 2900000")), "2900000");
    EXPECT_EQ(LoggerSerial("KV-48213"), "KV-48213");
}

}  // namespace
}  // namespace kv::test
