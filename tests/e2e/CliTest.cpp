// keldervox-cli run as a script runs it: against keldervox-sim on a pseudo-terminal, and against
// its own built-in virtual logger. What is checked is what a script sees: the exit code, the
// result on standard output, and the window's messages on standard error.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CliRun.h"
#include "Pty.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// The factory settings of the virtual logger, as the setup tab shows them.
constexpr const char* kFactorySetup =
    R"({"voltage": "5 Volts", "warmup": "5 Seconds", "backlight": "Auto Shut-Off", )"
    R"("backlight_time": "10 Seconds", "backlight_power": "High", "interval": "00:10:00", )"
    R"("display": "Title", "lines": ["SOV C2", "WRM 050", "BLT 010", "TBW 00:10:00", "RST T"]})"
    "\n";

// The tests read the bool parameter as `simulator`: true runs each command against keldervox-sim
// and false against the built-in logger, so every check below has to hold for both.
class CliOnLogger : public CliLoggerTest {};

// Instantiates CliOnLogger for true and for false, so each TEST_P below runs twice; LoggerName
// names each instance.
INSTANTIATE_TEST_SUITE_P(Loggers, CliOnLogger, ::testing::Values(true, false), LoggerName);

TEST_P(CliOnLogger, IdentifyGivesTheLabelAndTheFirmware) {
    // The JSON is compared as one exact string, so the key order, the ", " separators and the
    // trailing newline are all part of what a script can rely on.
    const RunResult r = cli(on({"identify", "--json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, R"({"label": "Keldervox:  S/N 2900000  Ver. 3.16", "serial": "2900000", )"
                     R"("firmware": "3.16", "maker": "Varsko Designs, Inc."})"
                     "\n");
    // A successful identify at firmware 3.16 writes nothing to standard error;
    // UpgradeNoticeIsWrittenOut shows that 3.05 adds a notice there.
    EXPECT_EQ(r.err, "");
}

TEST_P(CliOnLogger, GetSetupGivesTheShownChoicesAndTheRememberedLines) {
    const RunResult r = cli(on({"get-setup", "--json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each choice appears both as the setup tab's text and as a remembered command line in
    // "lines", e.g. interval "00:10:00" and "TBW 00:10:00".
    EXPECT_EQ(r.out, kFactorySetup);
}

TEST_P(CliOnLogger, SetIntervalIsSentAndReadBack) {
    const RunResult set = cli(on({"set-interval", "01:02:03", "--json"}));
    EXPECT_EQ(set.exitCode, 0) << set.err;
    // The reply names the exact line sent: TBW followed by the interval as it was given.
    EXPECT_EQ(set.out, "{\"sent\": \"TBW 01:02:03\"}\n");
    if (!simulator) return;  // the built-in logger lives as long as one command
    // The read-back comes from a second process, so a pass shows that the value reached the logger
    // and was not only echoed by the command.
    const RunResult get = cli(on({"get-setup", "--json"}));
    // Both the tab's field and the remembered command line must carry the new interval.
    EXPECT_NE(get.out.find(R"("interval": "01:02:03")"), std::string::npos) << get.out;
    EXPECT_NE(get.out.find(R"("TBW 01:02:03")"), std::string::npos) << get.out;
}

TEST_P(CliOnLogger, SetClockSendsTheTimeThenTheDate) {
    const RunResult manual =
        cli(on({"set-clock", "--time", "12.30.45", "--date", "05.21.03", "--json"}));
    EXPECT_EQ(manual.exitCode, 0) << manual.err;
    EXPECT_EQ(manual.out, "{\"sent\": [\"STM 12:30:45\", \"SDT 05.21.03\"]}\n");

    // The computer's clock, as "PC Time" sends it.
    const RunResult pc = cli(on({"set-clock", "--json"}));
    EXPECT_EQ(pc.exitCode, 0) << pc.err;
    // Unlike the manual date, the clock's date goes out with slashes and two digits per field, and
    // the time is still sent before the date.
    const std::regex pcLines(R"(\{"sent": \["STM \d\d:\d\d:\d\d", "SDT \d\d/\d\d/\d\d"\]\}\n)");
    EXPECT_TRUE(std::regex_match(pc.out, pcLines)) << pc.out;
}

// One refused input: the arguments given before --json, and the first line of the message the
// window would show.
struct RefusedEntry {
    std::vector<std::string> args;
    std::string message;
};

TEST_P(CliOnLogger, RefusedEntriesExitTwoWithTheWindowsMessage) {
    // The messages are matched exactly as the entry rules word them, including the differing
    // capitals in "Illegal Format" and "Illegal format".
    const std::vector<RefusedEntry> cases{
        {{"set-interval", "00:00:00"},
         "Entry Error: Illegal Format: The minimum time allowed is one second\n"},
        {{"set-interval", "1:00:00"},
         "Entry Error: Illegal format: Numeric values for HH:MM:SS is expected\n"},
        {{"set-clock", "--date", "02/29/01"},
         "Entry Error: Illegal Format: No such day in that month\n"},
        // A value that begins with a minus is the flag's value, refused by the entry rules.
        {{"set-clock", "--time", "-1:00:00", "--date", "01/01/24"},
         "Entry Error: Illegal Format: No '-' characters allowed; Only positive values for "
         "HH:MM:SS\n"},
    };
    for (const RefusedEntry& c : cases) {
        // --json is appended after the case's own arguments.
        const RunResult r = cli(on(with(c.args, {"--json"})));
        // Exit 2 covers both entry refusals and wrong use; the other tests here use 3 for a logger
        // not found and 4 for a file that cannot be read.
        EXPECT_EQ(r.exitCode, 2) << c.args[1];
        // starts_with leaves room for further lines after the window's message.
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        // With --json the refusal is also the one object on standard output.
        const std::string message = c.message.substr(0, c.message.size() - 1);
        // None of these messages holds a double quote or a backslash, so plain concatenation gives
        // the exact JSON text.
        EXPECT_EQ(r.out, R"({"error": {"exit": 2, "message": ")" + message + "\"}}\n") << c.args[1];
    }
}

TEST_P(CliOnLogger, PlainOutputIsOneLinePerField) {
    // Without --json the same four fields come as "key: value" lines, in the same order as the
    // JSON keys.
    const RunResult r = cli(on({"identify"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "label: Keldervox:  S/N 2900000  Ver. 3.16\nserial: 2900000\nfirmware: 3.16\n"
              "maker: Varsko Designs, Inc.\n");
}

// Tests that start keldervox-cli themselves, with no logger parameter; each one is skipped when
// the binary has not been built.
class CliWithoutLogger : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
    }
};

// A downloaded file, summarised and exported without a logger.
TEST_F(CliWithoutLogger, RecordsSummariseAndExportAFile) {
    const std::string folder = ::testing::TempDir();
    const std::string file = folder + "/kv-cli-records.txt";
    const std::string csv = folder + "/kv-cli-records.csv";
    {
        // Binary mode keeps the CRLF line ends in the file exactly as written.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Fixed columns: record number, comma, group, date and time, reading in 32 to 40.
        std::fputs(
            "0001,01 02/03/24 09:05:07           12.5\r\n"
            "0002,01 02/03/24 09:15:07           13.5\r\n"
            "0003,02 02/03/24 09:05:07          101.0\r\n"
            "garbage\r\n",
            f);
        // The last line fits no column layout, yet the command must still exit 0, so a line it
        // cannot read does not fail the whole file.
        std::fclose(f);
    }
    const RunResult json = cli({"records", file, "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.front(), '{') << json.out;
    // Group 2 appears only in the third record; this output is compact, "group":2 with no space,
    // unlike the other commands' "key": value.
    EXPECT_NE(json.out.find("\"group\":2"), std::string::npos) << json.out;

    const RunResult exported = cli({"records", file, "--csv", csv});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::FILE* f = std::fopen(csv.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // fgets reads at most 63 characters, which is room for the 37-character header and its line
    // end.
    char header[64] = {};
    ASSERT_NE(std::fgets(header, sizeof header, f), nullptr);
    std::fclose(f);
    // Only the first 37 characters, the five column names, are compared, so the header's line end
    // does not matter.
    EXPECT_EQ(std::string(header).substr(0, 37), "time,group,reading,latitude,longitude");

    const RunResult missing = cli({"records", folder + "/kv-cli-no-such-file.txt"});
    // A data file that cannot be read exits 4, apart from the 3 used for a logger that is not
    // found.
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err, "");
}

TEST_F(CliWithoutLogger, MissingDeviceIsNotFound) {
    // The named device does not exist, so the search fails before any byte is exchanged.
    const RunResult r = cli({"identify", "--port", "/dev/keldervox-test-absent", "--json"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(
        r.err.starts_with("COMMUNICATIONS ERROR: Keldervox NOT FOUND\nPlease be sure a "
                          "Keldervox is attached to a serial port and is powered up.\n"))
        << r.err;
    // Why, as the window's details say it.
    EXPECT_NE(r.err.find("port 1 (/dev/keldervox-test-absent): absent"), std::string::npos)
        << r.err;
    // A script reads the failure where it would have read the result.
    EXPECT_TRUE(r.out.starts_with(R"({"error": {"exit": 3, "message": "COMMUNICATIONS ERROR: )"
                                  R"(Keldervox NOT FOUND\nPlease be sure)"))
        << r.out;
    // In the JSON message the line break is the escaped \n, so here only the detail word is looked
    // for.
    EXPECT_NE(r.out.find("absent"), std::string::npos) << r.out;
    // The object closes with the message's quote, both braces and a newline, so the message is the
    // last member, after "exit".
    EXPECT_TRUE(r.out.ends_with("\"}}\n")) << r.out;
}

TEST_F(CliWithoutLogger, VersionNeedsNoLogger) {
    // --version needs no command and no port.
    const RunResult r = cli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "keldervox-cli 3.16\n");
    EXPECT_EQ(r.err, "");
}

// Without a file name, the records tab's file in the default folder: here the program's own
// folder, which the user may write to.
TEST_F(CliWithoutLogger, DownloadWithoutAFileWritesTheRecordsTabsFile) {
    // With --simulate and no file name, the command picks the file itself and reports it in
    // "file".
    const RunResult r = cli({"download", "--simulate", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // The group captures the whole path, ending in KVdata, two to four digits and .txt; the ", "
    // after 20 means further members follow.
    const std::regex result(R"re(^\{"file": "(.*/KVdata[0-9]{2,4}\.txt)", "lines": 20, )re");
    ASSERT_TRUE(std::regex_search(r.out, m, result)) << r.out;
    const std::string file = m[1];
    // Everything before the last slash must be KV_BINDIR, the build's binary folder.
    EXPECT_EQ(file.substr(0, file.rfind('/')), std::string(KV_BINDIR));
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The file must hold exactly as many newlines as the reported "lines" count of 20.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << text;
    // Removed because it was written to the binary folder, not to a temporary one.
    std::remove(file.c_str());
}

// A typing error is told at once: no port is opened and no search is made for it.
TEST_F(CliWithoutLogger, ArgumentsAreCheckedBeforeThePortIsOpened) {
    // Each value is just outside its option's range: group 17, gain 5, group 0 and order 4.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"read-group", "17"}, "keldervox-cli: read-group: the group is a number from 1 to 16\n"},
        {{"write-coefficient", "3", "1.5", "--gain", "5", "--order", "1"},
         "keldervox-cli: write-coefficient: --gain is a gain set from 1 to 4\n"},
        {{"download", "x.txt", "--group", "0"},
         "keldervox-cli: download: --group is a group number from 1 to 16\n"},
        {{"calibrate", "3", "points.csv", "--gain", "1", "--order", "4"},
         "keldervox-cli: calibrate: --order must be 1, 2 or 3\n"},
    };
    for (const auto& c : cases) {
        // An absent device: a search would say "NOT FOUND" and exit 3.
        const RunResult r = cli(with(c.args, {"--port", "/dev/keldervox-test-absent"}));
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        EXPECT_EQ(r.err.find("NOT FOUND"), std::string::npos) << r.err;
    }
    // The JSON error object is written even for an argument refused before any logger is used.
    const RunResult json = cli({"read-group", "17", "--simulate", "--json"});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(json.out, R"({"error": {"exit": 2, "message": "keldervox-cli: read-group: )"
                        R"(the group is a number from 1 to 16"}})"
                        "\n");
}

// Options may stand before the command, as scripts often write them.
TEST_F(CliWithoutLogger, OptionsBeforeTheCommand) {
    // Both options stand before the command name and still take effect.
    const RunResult r = cli({"--simulate", "--json", "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(R"({"label": "Keldervox:  S/N 2900000)")) << r.out;
    // The absent device given before the command still gives exit 3, so the option was not
    // dropped.
    const RunResult port = cli({"--port", "/dev/keldervox-test-absent", "identify"});
    EXPECT_EQ(port.exitCode, 3) << port.err;
}

TEST_F(CliWithoutLogger, SilentLoggerIsNotFound) {
    if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
    SimulatorProcess silent({"--silent"});
    ASSERT_TRUE(silent.device.starts_with("/dev/")) << silent.device;
    // A logger that is there but never answers is reported the same way as a missing device: exit
    // 3 and NOT FOUND.
    const RunResult r = cli({"set-interval", "00:05:00", "--port", silent.device});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Keldervox NOT FOUND"), std::string::npos) << r.err;
}

// The logger, played by the test, identifies itself, sends its setup block and then falls
// silent: the interval line is tried four times and the command gives up as the window does.
TEST_F(CliWithoutLogger, LoggerThatStopsAnsweringExitsThree) {
    // The test plays the logger on one side of a pseudo-terminal and gives the CLI the slave's
    // name as its port.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // Display date and time, 5 V, interval 00:10:00, warm-up 5 s, backlight manual; checksum.
    const std::string setupHex =
        "000000C2000000000010000000320000"
        "5C";
    Child child(kCli, {"set-interval", "00:05:00", "--port", pty.slaveName()});
    std::string line;
    // Until the setup block is sent, each received character is echoed back and gathered into the
    // current command line.
    bool answering = true;
    // Counts carriage returns after going silent; each one ends one try of the interval line.
    int silentAttempts = 0;
    // The 20-second bound keeps the loop from hanging if the CLI stops trying early.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (silentAttempts < 4 && std::chrono::steady_clock::now() < until) {
        for (const char c : pty.readSome(100ms)) {
            if (!answering) {
                if (c == '\r') ++silentAttempts;
                continue;
            }
            pty.write(std::string(1, c));
            line += c;
            // Commands arrive as "\r", the text, then "\r"; the opening "\r" alone is skipped, so
            // "\rRST\r" is complete only at its second carriage return.
            if (c != '\r' || line == "\r") continue;
            if (line == "\rRST\r") {
                // The reply to RST is "*\n" followed by the identity text, which ends in "\r".
                pty.write("*\n" + IdentText(kMaker, "3.16", "S/N 2900000", "\r"));
            } else if (line == "\rGED XA00000\r") {
                pty.write("*\n" + setupHex + "\r");
                // After the setup block every later character is only counted, never echoed or
                // answered.
                answering = false;
            }
            // Any other complete line goes unanswered, and gathering starts over.
            line.clear();
        }
    }
    // The child is waited for only after the loop, so its tries are counted while it runs;
    // kCliRunLimit bounds the wait.
    const RunResult r = child.wait(kCliRunLimit);
    EXPECT_EQ(silentAttempts, 4);
    EXPECT_EQ(r.exitCode, 3);
    // Standard error is exactly this one line, and without --json nothing goes to standard output.
    EXPECT_EQ(r.err, "Communications Error: Keldervox not Responding.\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(CliWithoutLogger, OldFirmwareHasNoSetupToRead) {
    // With simulated firmware 1.05, get-setup fails with exit 3 and the upgrade warning.
    const RunResult r = cli({"get-setup", "--simulate", "--simulate-firmware", "1.05"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Upgrade Warning!: Can't retrieve data.\nThe Keldervox's OS should be "
                         "updated.\n"),
              std::string::npos)
        << r.err;
}

TEST_F(CliWithoutLogger, UpgradeNoticeIsWrittenOut) {
    // Firmware 3.05 still identifies with exit 0; its notice goes only to standard error, so the
    // JSON on standard output stays whole.
    const RunResult r = cli({"identify", "--simulate", "--simulate-firmware", "3.05", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(R"("firmware": "3.05")"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.starts_with("Upgrade Notice: \nFor the latest Keldervox updates")) << r.err;
}

struct WrongUse {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(CliWithoutLogger, WrongUseExitsTwo) {
    // No case reaches a logger, not even those without --port or --simulate, and none has --json,
    // so standard output must stay empty.
    const std::vector<WrongUse> cases{
        {{}, "Usage: keldervox-cli COMMAND"},
        {{"format-logger"}, "keldervox-cli: unknown command format-logger\n"},
        {{"identify", "--port", "/dev/null", "--simulate"},
         "keldervox-cli: --port and --simulate exclude each other\n"},
        {{"identify", "--port", ""},
         "keldervox-cli: --port needs a device, for example --port /dev/ttyUSB0\n"},
        {{"set-interval"}, "keldervox-cli: set-interval: wrong number of arguments\n"},
        {{"set-interval", "00:10:00", "--simulate", "--fast"},
         "keldervox-cli: set-interval: unknown option --fast\n"},
        {{"set-clock", "--simulate", "--time"},
         "keldervox-cli: set-clock: --time needs HH:MM:SS\n"},
        {{"set-interval", "DebugOn", "--simulate"},
         "keldervox-cli: set-interval: DebugOn is not an interval\n"},
    };
    for (const WrongUse& c : cases) {
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliWithoutLogger, HelpListsEveryCommandAndEachCommandsFlags) {
    // The overall help lists each command on a line of its own, indented two spaces and followed
    // by a space.
    const RunResult all = cli({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    for (const char* command : {"identify", "get-setup", "set-clock", "set-interval", "read-group",
                                "write-coefficient", "download", "delete-records", "flash"}) {
        EXPECT_NE(all.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        const RunResult one = cli({command, "--help"});
        EXPECT_EQ(one.exitCode, 0) << command;
        EXPECT_TRUE(one.out.starts_with(std::string("Usage: keldervox-cli ") + command)) << one.out;
        // Every command's help lists these four shared options, each on its own line indented two
        // spaces.
        for (const char* flag : {"--port DEVICE", "--simulate", "--json", "--help"}) {
            EXPECT_NE(one.out.find(std::string("\n  ") + flag), std::string::npos)
                << command << " " << flag;
        }
    }
    // Options that belong to one command are looked for only in that command's help.
    const std::vector<std::pair<const char*, std::vector<const char*>>> ownFlags{
        {"set-clock", {"--time HH:MM:SS", "--date MM/DD/YY"}},
        {"read-group", {"--decimal"}},
        {"write-coefficient", {"--gain G", "--order K", "--mA"}},
        {"download", {"--sequential", "--group N", "--append", "--yes"}},
        {"delete-records", {"--yes"}},
        {"flash", {"--yes"}},
    };
    for (const auto& [command, flags] : ownFlags) {
        const RunResult help = cli({command, "--help"});
        for (const char* flag : flags) {
            EXPECT_NE(help.out.find(std::string("\n  ") + flag), std::string::npos)
                << command << " " << flag << "\n"
                << help.out;
        }
    }
}

}  // namespace
}  // namespace kv::test
