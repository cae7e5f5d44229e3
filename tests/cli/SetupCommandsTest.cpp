// keldervox-cli's identification and setup commands, in-process on virtual time against the
// virtual logger: what a script sees (the exit code, the result on standard output, the window's
// messages on standard error) and what the logger received.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "CliHarness.h"

namespace kv::test {
namespace {

// The factory settings of the virtual logger, as the setup tab shows them.
constexpr const char* kFactorySetup =
    R"({"voltage": "5 Volts", "warmup": "5 Seconds", "backlight": "Auto Shut-Off", )"
    R"("backlight_time": "10 Seconds", "backlight_power": "High", "interval": "00:10:00", )"
    R"("display": "Title", "lines": ["SOV C2", "WRM 050", "BLT 010", "TBW 00:10:00", "RST T"]})"
    "\n";

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

TEST(SetupCommands, IdentifyGivesTheLabelAndTheFirmware) {
    VirtualCli cli;
    const CliResult json = cli.run({"identify", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, R"({"label": "Keldervox:  S/N 2900000  Ver. 3.16", "serial": "2900000", )"
                        R"("firmware": "3.16", "maker": "Varsko Designs, Inc."})"
                        "\n");
    EXPECT_EQ(json.err, "");
    // The identification line, then the setup block, and nothing else.
    EXPECT_EQ(cli.logger.acceptedLines(), (std::vector<std::string>{"RST", "GED XA00000"}));

    const CliResult plain = cli.run({"identify"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out,
              "label: Keldervox:  S/N 2900000  Ver. 3.16\nserial: 2900000\nfirmware: 3.16\n"
              "maker: Varsko Designs, Inc.\n");

    // Options may stand before the command, as scripts often write them.
    const CliResult first = cli.run({"--json", "identify"});
    EXPECT_EQ(first.out, json.out);
}

TEST(SetupCommands, GetSetupGivesTheShownChoicesAndTheRememberedLines) {
    VirtualCli cli;
    const CliResult r = cli.run({"get-setup", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kFactorySetup);
}

TEST(SetupCommands, SetIntervalIsSentAndReadBack) {
    VirtualCli cli;
    const CliResult set = cli.run({"set-interval", "01:02:03", "--json"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "{\"sent\": \"TBW 01:02:03\"}\n");
    EXPECT_EQ(cli.logger.acceptedLines().back(), "TBW 01:02:03");
    const CliResult get = cli.run({"get-setup", "--json"});
    EXPECT_NE(get.out.find(R"("interval": "01:02:03")"), std::string::npos) << get.out;
    EXPECT_NE(get.out.find(R"("TBW 01:02:03")"), std::string::npos) << get.out;
}

TEST(SetupCommands, SetClockSendsTheTimeThenTheDate) {
    VirtualCli cli;
    const CliResult manual =
        cli.run({"set-clock", "--time", "12.30.45", "--date", "05.21.03", "--json"});
    EXPECT_EQ(manual.exitCode, 0) << manual.err;
    EXPECT_EQ(manual.out, "{\"sent\": [\"STM 12:30:45\", \"SDT 05.21.03\"]}\n");

    // The computer's clock, as "PC Time" sends it.
    cli.computerTime = {2025, 12, 31, 23, 59, 58, 365};
    const CliResult pc = cli.run({"set-clock", "--json"});
    EXPECT_EQ(pc.exitCode, 0) << pc.err;
    const std::regex pcLines(R"(\{"sent": \["STM 23:59:5\d", "SDT 12/31/25"\]\}\n)");
    EXPECT_TRUE(std::regex_match(pc.out, pcLines)) << pc.out;
    const auto& accepted = cli.logger.acceptedLines();
    ASSERT_GE(accepted.size(), 2u);
    EXPECT_EQ(accepted.back(), "SDT 12/31/25");
}

TEST(SetupCommands, RefusedEntriesExitTwoWithTheWindowsMessageAndSendNothing) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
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
    VirtualCli cli;
    for (const auto& c : cases) {
        const size_t before = cli.logger.receivedLines().size();
        const CliResult r = cli.run(with(c.args, {"--json"}));
        EXPECT_EQ(r.exitCode, 2) << c.args[1];
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        // With --json the refusal is also the one object on standard output.
        const std::string message = c.message.substr(0, c.message.size() - 1);
        EXPECT_EQ(r.out, R"({"error": {"exit": 2, "message": ")" + message + "\"}}\n") << c.args[1];
        // Only the identification and the setup block reached the logger.
        EXPECT_EQ(cli.logger.receivedLines().size(), before + 2) << c.args[1];
    }
}

TEST(SetupCommands, OldFirmwareHasNoSetupToRead) {
    sim::LoggerConfig config;
    config.firmware = "1.05";
    VirtualCli cli(config);
    const CliResult r = cli.run({"get-setup"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Upgrade Warning!: Can't retrieve data.\nThe Keldervox's OS should be "
                         "updated.\n"),
              std::string::npos)
        << r.err;
}

TEST(SetupCommands, UpgradeNoticeIsWrittenOut) {
    sim::LoggerConfig config;
    config.firmware = "3.05";
    VirtualCli cli(config);
    const CliResult r = cli.run({"identify", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(R"("firmware": "3.05")"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.starts_with("Upgrade Notice: \nFor the latest Keldervox updates")) << r.err;
}

TEST(SetupCommands, ASilentLoggerIsNotFound) {
    sim::LoggerConfig config;
    config.silent = true;
    VirtualCli cli(config);
    const CliResult r = cli.run({"set-interval", "00:05:00"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Keldervox NOT FOUND"), std::string::npos) << r.err;
    // Only the search's identification lines were tried: nothing was set.
    for (const std::string& line : cli.logger.receivedLines()) EXPECT_EQ(line, "RST");
}

// The logger identifies itself, sends its setup block and then falls silent: the interval line is
// tried four times and the command gives up as the window does.
TEST(SetupCommands, ALoggerThatStopsAnsweringExitsThree) {
    VirtualCli cli;
    cli.logger.addLineFault("TBW", sim::LineFault::Silent, 100);
    const CliResult r = cli.run({"set-interval", "00:05:00"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Communications Error: Keldervox not Responding.\n");
    EXPECT_EQ(r.out, "");
    const auto& received = cli.logger.receivedLines();
    EXPECT_EQ(std::count(received.begin(), received.end(), "TBW 00:05:00"), 4);
}

}  // namespace
}  // namespace kv::test
