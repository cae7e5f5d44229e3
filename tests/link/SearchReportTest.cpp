/*
 * Tests the report a failed logger search builds: each port number tried gets an outcome, and the
 * box shown at the end carries a heading chosen from those outcomes plus details listing the ports
 * that had a device. Each test first sets the port's present numbers, open failures and device
 * paths. It may also script the logger's replies, then presses the search button and ticks until a
 * box appears. outcomeOf then reads one port's outcome back from the report.
 */
#include <string>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

using Outcome = SearchReport::Outcome;
using Failure = SerialPort::OpenFailure;

class SearchReportTest : public EngineFixture {
protected:
    // The scripted logger answers on the fixture's port; tests change its echo and afterLine to
    // shape what each port replies.
    ScriptedLogger logger{port};

    void searchUntilPrompt() {
        engine.search.Command4_Click();  // "UPDATE  Displays" searches while nothing was found
        // At most 20000 ticks, stopping as soon as any box is shown, so a search that never ends
        // fails the later box-count check instead of hanging.
        for (int t = 0; t < 20000 && dialogs.shown.empty(); ++t) tick2();
    }
    Outcome outcomeOf(int portNumber) const {
        for (const auto& a : engine.search.report.attempts()) {
            if (a.port == portNumber) return a.outcome;
        }
        // A port with no attempt is a non-fatal failure; returning Absent lets the caller's
        // EXPECT_EQ still run.
        ADD_FAILURE() << "port " << portNumber << " not in the report";
        return Outcome::Absent;
    }
};

// Every reason a port can fail, on one machine: the details name each device and its reason; the
// box is headed with the permission problem and keeps its buttons and effect.
TEST_F(SearchReportTest, DetailsNameEveryPortAndWhyItFailed) {
    port.present = {4, 5};
    // Ports 1 to 3 fail to open for three different reasons, 4 and 5 are present, and 6 to 8 have
    // neither a device nor a failure.
    port.failures = {{1, Failure::Busy}, {2, Failure::PermissionDenied}, {3, Failure::Other}};
    port.devices = {{1, "/dev/ttyS0"},
                    {2, "/dev/ttyUSB0"},
                    {3, "/dev/ttyS1"},
                    {4, "/dev/ttyS2"},
                    {5, "/dev/ttyS3"}};
    // Port 4 is silent; port 5 answers with something that is not a Keldervox.
    logger.echo = false;
    // The reply depends on which port is open when a line arrives, so only port 5 answers, and
    // with text no Keldervox sends.
    logger.afterLine = [this](const std::string&) {
        return port.commPort() == 5 ? std::string("?? unknown command ??\r\n") : std::string();
    };

    searchUntilPrompt();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "COMMUNICATIONS ERROR");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::NotFound);
    // The heading names the permission failure on port 2 even though four other ports also failed.
    EXPECT_EQ(dialogs.last().text,
              "PERMISSION DENIED on /dev/ttyUSB0\rThis user may not open that serial port, so a "
              "Keldervox attached to it cannot be found.\rSee the details for the fix.");
    EXPECT_TRUE(engine.quitRequested);

    EXPECT_EQ(outcomeOf(1), Outcome::Busy);
    EXPECT_EQ(outcomeOf(2), Outcome::PermissionDenied);
    EXPECT_EQ(outcomeOf(3), Outcome::OpenFailed);
    EXPECT_EQ(outcomeOf(4), Outcome::NoAnswer);
    EXPECT_EQ(outcomeOf(5), Outcome::NotKeldervox);
    // Ports 6 and 8 had no device, so they are reported Absent rather than tried.
    EXPECT_EQ(outcomeOf(6), Outcome::Absent);
    EXPECT_EQ(outcomeOf(8), Outcome::Absent);

    const std::string& details = dialogs.last().details;
    // Besides one line per device, the details must carry the group and log-in advice brought by
    // port 2 and the firmware hint brought by port 4's silence.
    for (const char* expected :
         {"port 1 (/dev/ttyS0): busy", "port 2 (/dev/ttyUSB0): permission denied",
          "port 3 (/dev/ttyS1): could not be opened", "port 4 (/dev/ttyS2): no answer",
          "port 5 (/dev/ttyS3): answers, but not as a Keldervox", "'dialout' group", "log in again",
          "a logger whose firmware upgrade was interrupted answers nothing: use Upgrade "
          "Firmware..."}) {
        EXPECT_NE(details.find(expected), std::string::npos) << expected << "\n" << details;
    }
    // Numbers without a device were counted, not tried.
    EXPECT_EQ(details.find("port 6"), std::string::npos) << details;
    EXPECT_EQ(engine.form.lblConnection.caption, "Keldervox not found");
}

// One device named (--port): the details list that device alone, whatever kept it closed.
TEST_F(SearchReportTest, OneDeviceNamedIsTheOnlyOneListed) {
    struct Case {
        const char* name;
        Failure failure;
        const char* line;
        const char* heading;
    };
    // Each case puts a single device on port 1 with its failure, the details line it must give and
    // the start of the box text.
    const Case cases[] = {
        {"missing", Failure::Absent, "port 1 (/dev/ttyUSB7): absent\n", "Keldervox NOT FOUND\r"},
        {"no permission", Failure::PermissionDenied, "port 1 (/dev/ttyUSB7): permission denied\n",
         "PERMISSION DENIED on /dev/ttyUSB7\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by both cases, so boxes and port setup are reset each time;
        // otherwise the second case would count two boxes.
        dialogs.shown.clear();
        port.present.clear();
        port.failures = {{1, c.failure}};
        port.devices = {{1, "/dev/ttyUSB7"}};
        searchUntilPrompt();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.last().text.starts_with(c.heading)) << dialogs.last().text;
        const std::string& details = dialogs.last().details;
        // The details must open with the "Ports tried:" header followed directly by the one
        // indented line for port 1.
        EXPECT_TRUE(details.starts_with(std::string("Ports tried:\n  ") + c.line)) << details;
        EXPECT_EQ(details.find("port 2"), std::string::npos) << details;
    }
}

// With nothing present and no open failures, eight attempts are recorded and neither the
// permission advice nor the firmware hint appears.
TEST_F(SearchReportTest, NoPermissionAdviceWithoutAPermissionError) {
    port.present.clear();
    searchUntilPrompt();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().details.find("dialout"), std::string::npos);
    // No port answered nothing: no erased logger to point at.
    EXPECT_EQ(dialogs.last().details.find("Upgrade Firmware..."), std::string::npos);
    EXPECT_EQ(engine.search.report.attempts().size(), 8u);
}

TEST_F(SearchReportTest, RetryStartsAFreshReport) {
    port.present.clear();
    // Retry to the first box, Cancel to the second: the second search replaces the first's
    // attempts instead of adding to them, so eight remain and both boxes show the same details.
    dialogs.answers = {Dialogs::Answer::Retry, Dialogs::Answer::Cancel};
    searchUntilPrompt();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(engine.search.report.attempts().size(), 8u);
    EXPECT_EQ(dialogs.shown[0].details, dialogs.shown[1].details);
}

}  // namespace
}  // namespace kv::test
