#include <string>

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

class IdentificationTest : public EngineFixture {
protected:
    PortSearch& search = engine.search;
    const std::string pad = std::string(20, '-');  // a long tail, so 73 characters are there
};

TEST_F(IdentificationTest, ParseByPrefixPositionAndSerialForm) {
    struct Case {
        const char* name;
        std::string reply;
        bool found;
        std::string sn;  // expected SNstring
        std::string label;
        double version;
    };
    const std::string maker = IdentText(kMaker, "3.16", "S/N 2900000", std::string(20, '-'));
    const std::string dealer = IdentText(kDealer, "3.10", "S/N 2900000", std::string(20, '-'));
    const Case cases[] = {
        {"maker at 1", maker, true, maker.substr(0, 73), "Keldervox:  S/N 2900000  Ver. 3.16",
         3.16},
        {"maker behind echo", "\rRST\r*" + maker, true, maker.substr(0, 73),
         "Keldervox:  S/N 2900000  Ver. 3.16", 3.16},
        {"dealer keeps 70", "\rRST\r*" + dealer, true, dealer.substr(0, 70),
         "Keldervox:  S/N 2900000  Ver. 3.10", 3.10},
        {"reply ends sooner", IdentText(kMaker, "3.16", "S/N 2900000", "\r"), true,
         IdentText(kMaker, "3.16", "S/N 2900000", "\r"), "Keldervox:  S/N 2900000  Ver. 3.16",
         3.16},
        {"A0 serial", IdentText(kMaker, "3.16", "S/N A012345", "\r\n"), true,
         IdentText(kMaker, "3.16", "S/N A012345", "\r\n"), "Keldervox:  S/N A0123  Ver. 3.16",
         3.16},
        {"A2 serial", IdentText(kMaker, "3.16", "S/N A2123456", "\r\n"), true,
         IdentText(kMaker, "3.16", "S/N A2123456", "\r\n"), "Keldervox:  S/N 2123456  Ver. 3.16",
         3.16},
        {"0 serial", IdentText(kMaker, "3.16", "S/N 0123456", "\r\n"), true,
         IdentText(kMaker, "3.16", "S/N 0123456", "\r\n"), "Keldervox:  S/N A0123  Ver. 3.16",
         3.16},
        {"prefix at 15", std::string(14, '.') + maker, true, maker.substr(0, 73),
         "Keldervox:  S/N 2900000  Ver. 3.16", 3.16},
        {"prefix at 16", std::string(15, '.') + maker, false, "", "", 0},
        {"old firmware", IdentText(kMaker, "1.07", "S/N 2900000", pad), true,
         IdentText(kMaker, "1.07", "S/N 2900000", pad).substr(0, 73),
         "Keldervox:  S/N 2900000  Ver. 1.07", 1.07},
    };
    for (const auto& c : cases) {
        Engine fresh{port, dialogs, clock};
        fresh.search.srvSNstring(c.reply);
        EXPECT_EQ(fresh.PortFound, c.found) << c.name;
        EXPECT_EQ(fresh.SNstring, c.sn) << c.name;
        EXPECT_EQ(fresh.form.lblKeldervox.caption, c.label) << c.name;
        EXPECT_EQ(fresh.FirmwareVersion, c.version) << c.name;
        EXPECT_EQ(fresh.xmt.ValidCommand, c.found) << c.name;
        EXPECT_EQ(fresh.xmt.StringVerified, c.found) << c.name;
    }
}

// A reply that lost or garbled characters is no identification: a technician would copy a
// wrong serial number, and a garbled version could open the required-upgrade notice.
TEST_F(IdentificationTest, GarbledIdentificationIsNotTaken) {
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
        Engine fresh{port, dialogs, clock};
        fresh.SNstring = "earlier";
        fresh.FirmwareVersion = 3.1;
        EXPECT_FALSE(fresh.search.srvSNstring("\rRST\r*" + c.reply));
        EXPECT_FALSE(fresh.PortFound);
        EXPECT_EQ(fresh.SNstring, "earlier");
        EXPECT_EQ(fresh.FirmwareVersion, 3.1);
        EXPECT_EQ(fresh.form.lblKeldervox.caption, "");
        EXPECT_FALSE(fresh.form.frmUpgrade.visible);
    }
}

// Every well-formed identification of both makers' forms is taken as it always was.
TEST_F(IdentificationTest, WellFormedIdentificationsOfBothFormsAreTaken) {
    for (const auto prefix : {kMaker, kDealer}) {
        for (const char* serial : {"S/N 2900000", "S/N A012345", "S/N A2123456", "S/N 0123456"}) {
            for (const char* tail : {"", "\r", "\r\n", "--------------------"}) {
                const std::string text = IdentText(prefix, "3.16", serial, tail);
                SCOPED_TRACE(text);
                EXPECT_TRUE(IdentificationWellFormed(text));
                Engine fresh{port, dialogs, clock};
                EXPECT_TRUE(fresh.search.srvSNstring("\rRST\r*" + text));
                EXPECT_TRUE(fresh.PortFound);
                EXPECT_EQ(fresh.FirmwareVersion, 3.16);
            }
        }
    }
}

// Every row of the serial label table, with the shortest serial number of its form: the form
// is recognised and labelled as the table says. The same serial with one character lost is a
// damaged line and is not taken.
TEST_F(IdentificationTest, SerialLabelTableRowByRow) {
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
            Engine fresh{port, dialogs, clock};
            const std::string text = IdentText(prefix, "3.16", c.serial, "\r\n");
            EXPECT_EQ(IdentificationWellFormed(text), c.label != nullptr);
            EXPECT_EQ(fresh.search.srvSNstring("\rRST\r*" + text), c.label != nullptr);
            EXPECT_EQ(fresh.PortFound, c.label != nullptr);
            EXPECT_EQ(fresh.form.lblKeldervox.caption, c.label ? c.label : "");
            EXPECT_EQ(fresh.FirmwareVersion, c.label ? 3.16 : 0);
        }
    }
}

TEST_F(IdentificationTest, TakingTheTextResetsTheWatchdogAndHint) {
    engine.xmt.TimerCount = 17;
    engine.form.lblHitEnter.visible = true;
    search.srvSNstring(IdentText(kMaker, "3.16", "S/N 2900000", pad));
    EXPECT_EQ(engine.xmt.TimerCount, 0);
    EXPECT_FALSE(engine.form.lblHitEnter.visible);
}

TEST_F(IdentificationTest, ShortReplyChangesNothing) {
    engine.SNstring = "earlier";
    engine.FirmwareVersion = 3.1;
    engine.form.lblKeldervox.caption = "label";
    const std::string reply = IdentText(kMaker, "3.16", "S/N 2900000", "");
    ASSERT_EQ(reply.size(), 63u);
    search.srvSNstring(reply);
    EXPECT_FALSE(engine.PortFound);
    EXPECT_EQ(engine.SNstring, "earlier");
    EXPECT_EQ(engine.FirmwareVersion, 3.1);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "label");
    EXPECT_FALSE(engine.xmt.ValidCommand);
}

TEST_F(IdentificationTest, ReplyWithoutPrefixKeepsTheEarlierIdentification) {
    search.srvSNstring(IdentText(kMaker, "3.16", "S/N 2900000", pad));
    engine.FirmwareVersion = 0;  // so a second parse of the kept text would show
    engine.xmt.ValidCommand = false;
    search.srvSNstring(std::string(70, 'z'));
    EXPECT_EQ(engine.SNstring.substr(0, 35), kMaker);
    EXPECT_EQ(engine.FirmwareVersion, 0);
    EXPECT_FALSE(engine.xmt.ValidCommand);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
}

TEST_F(IdentificationTest, KeptDealerTextIsTakenAgain) {
    search.srvSNstring(IdentText(kDealer, "3.10", "S/N 2900000", pad));
    engine.FirmwareVersion = 0;
    engine.xmt.ValidCommand = false;
    search.srvSNstring(std::string(70, 'z'));
    EXPECT_EQ(engine.FirmwareVersion, 3.10);
    EXPECT_TRUE(engine.xmt.ValidCommand);
}

TEST_F(IdentificationTest, EmptyTextClearsLabelAndVersion) {
    engine.FirmwareVersion = 3.16;
    engine.form.lblKeldervox.caption = "label";
    search.srvSNstring(std::string(64, 'z'));
    EXPECT_EQ(engine.FirmwareVersion, 0);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "");
}

// Load flags, the group selector and the colour of "UPDATE  Displays" by version.
TEST_F(IdentificationTest, VersionDecidesWhetherTheSetupBlockIsStillToCome) {
    struct Case {
        const char* version;
        bool setupLoaded;
        Colour button;
        bool flagLoadAfter;
    } cases[] = {
        {"1.07", false, kButtonGrey, false}, {"1.08", false, kUpdateReady, true},
        {"1.08", true, kUpdateReady, false}, {"3.16", false, kUpdateReady, true},
        {"3.16", true, kUpdateReady, false},
    };
    for (const auto& c : cases) {
        Engine fresh{port, dialogs, clock};
        fresh.FlagLoad = true;
        fresh.CurveLoad = true;
        fresh.SetupLoaded = c.setupLoaded;
        fresh.form.cmbCurveNum.enabled = false;
        fresh.search.srvSNstring(IdentText(kMaker, c.version, "S/N 2900000", pad));
        EXPECT_EQ(fresh.form.Command4.back, c.button) << c.version;
        EXPECT_EQ(fresh.FlagLoad, c.flagLoadAfter) << c.version << c.setupLoaded;
        EXPECT_EQ(fresh.CurveLoad, c.flagLoadAfter) << c.version << c.setupLoaded;
        EXPECT_EQ(fresh.form.cmbCurveNum.enabled, !c.flagLoadAfter) << c.version;
    }
}

TEST_F(IdentificationTest, UpgradeNoticeByVersion) {
    struct Case {
        const char* version;
        const char* notice;  // nullptr: no notice
    } cases[] = {
        {"1.00", kRequired}, {"3.01", kRequired}, {"3.02", kRecommended}, {"3.15", kRecommended},
        {"3.16", nullptr},   {"4.00", nullptr},   {"0.00", nullptr},
    };
    for (const auto& c : cases) {
        FakePort freshPort;
        Engine fresh{freshPort, dialogs, clock};
        fresh.AppFolder = "/opt/kv";
        fresh.search.srvSNstring(IdentText(kMaker, c.version, "S/N 2900000", pad));
        const Form& f = fresh.form;
        if (!c.notice) {
            EXPECT_FALSE(f.frmUpgrade.visible) << c.version;
            EXPECT_EQ(f.lblUpgrade.caption, "") << c.version;
            EXPECT_FALSE(freshPort.rts) << c.version;
            continue;
        }
        EXPECT_TRUE(f.frmUpgrade.visible) << c.version;
        EXPECT_EQ(f.frmUpgrade.caption, "Upgrade Notice");
        EXPECT_EQ(f.lblUpgrade.caption, c.notice) << c.version;
        EXPECT_EQ(f.txtHexFilename.text, "/opt/kv/KV316.hex");
        EXPECT_FALSE(f.txtHexFilename.visible);
        EXPECT_TRUE(f.butContinueUpgrade.visible);
        EXPECT_TRUE(f.butAbortUpgrade.visible);
        EXPECT_FALSE(f.Browse.visible);
        EXPECT_FALSE(f.UpLdWindow.visible);
        EXPECT_TRUE(freshPort.rts);
    }
}

TEST_F(IdentificationTest, NoticeTextsAreTheProgramsOwn) {
    EXPECT_EQ(PortSearch::RequiredUpgradeNotice(), kRequired);
    EXPECT_EQ(PortSearch::RecommendedUpgradeNotice(), kRecommended);
}

TEST_F(IdentificationTest, CurrentFirmwareHidesAShownNotice) {
    // Also while an upgrade runs: the hiding comes before the upgrade test.
    for (int upgrade : {0, 1}) {
        engine.Upgrade = upgrade;
        engine.form.frmUpgrade.visible = true;
        search.srvSNstring(IdentText(kMaker, "3.16", "S/N 2900000", pad));
        EXPECT_FALSE(engine.form.frmUpgrade.visible) << upgrade;
    }
}

TEST_F(IdentificationTest, NoNoticeWhileAnUpgradeRuns) {
    engine.Upgrade = 1;
    engine.form.lblUpgrade.caption = "loader";
    search.srvSNstring(IdentText(kMaker, "3.01", "S/N 2900000", pad));
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_EQ(engine.form.lblUpgrade.caption, "loader");
}

TEST_F(IdentificationTest, DemoEntryShowsNoLoggerAndSendsNothing) {
    engine.FlagLoad = true;
    for (Control* c : std::initializer_list<Control*>{
             &engine.form.txtDate, &engine.form.txtTime, &engine.form.cmbWarmUp,
             &engine.form.cmbBLTime, &engine.form.cmbVoltage, &engine.form.txtLogInterval}) {
        c->back = kWhite;
    }
    search.EnterDemoMode();
    EXPECT_TRUE(engine.DemoMode);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_EQ(engine.xmt.EchoString,
              "Varsko Designs, Inc. ; Firmware Ver. 3.00 05/20/09 ; S/N 2900000");
    // The demo text has a blank before the semicolon: neither prefix matches.
    EXPECT_FALSE(engine.PortFound);
    EXPECT_EQ(engine.SNstring, "");
    EXPECT_EQ(engine.FirmwareVersion, 0);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "");
    EXPECT_EQ(engine.form.txtDate.back, kInStep);
    EXPECT_EQ(engine.form.txtTime.back, kInStep);
    EXPECT_EQ(engine.form.cmbWarmUp.back, kInStep);
    EXPECT_EQ(engine.form.cmbBLTime.back, kInStep);
    EXPECT_EQ(engine.form.cmbVoltage.back, kInStep);
    EXPECT_EQ(engine.form.txtLogInterval.back, kInStep);
    EXPECT_TRUE(port.written.empty());
    engine.search.Command4_Click();
    tick2(100);
    EXPECT_TRUE(port.written.empty());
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
