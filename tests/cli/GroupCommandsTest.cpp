// keldervox-cli's group commands in-process on virtual time: read-group, write-coefficient, and
// what the logger then holds.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CliHarness.h"
#include "sim/LoggerMemory.h"

namespace kv::test {
namespace {

// The sixteen coefficients of a factory group (order 1 of every gain set is 1.0) as read-group
// prints them, "S.N." or "Dec.".
std::string factoryCoefficients(bool decimal) {
    std::string out;
    for (int gain = 1; gain <= 4; ++gain) {
        for (int order = 0; order < 4; ++order) {
            const bool one = order == 1;
            const std::string value = one ? (decimal ? "1" : "1.00") : (decimal ? "0" : "0.00");
            if (!out.empty()) out += ", ";
            out += "{\"gain\": " + std::to_string(gain) + ", \"order\": " + std::to_string(order) +
                   ", \"hex\": \"" + (one ? "0001000000" : "0000000000") + "\", \"value\": \"" +
                   value + "\"}";
        }
    }
    return out;
}

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

TEST(GroupCommands, ReadGroupGivesEveryGainSetAsTheEditorShowsIt) {
    VirtualCli cli;
    for (const bool decimal : {false, true}) {
        std::vector<std::string> args{"read-group", "3", "--json"};
        if (decimal) args.push_back("--decimal");
        const CliResult r = cli.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out,
                  "{\"group\": 3, \"title\": \"Group 3         \", \"units\": \"mV   \", "
                  "\"sampling\": \"7F\", \"gains\": [1, 0, 0, 0], \"reversed\": false, "
                  "\"coefficients\": [" +
                      factoryCoefficients(decimal) + "]}\n");
        EXPECT_EQ(r.err, "");
    }
    // Nothing but reads reached the logger.
    for (const std::string& line : cli.logger.acceptedLines()) {
        EXPECT_TRUE(line == "RST" || line.starts_with("GED XA")) << line;
    }
}

// A block is kept once two reads in a row agree: a line that damages some replies costs reads, not
// a wrong value.
TEST(GroupCommands, ReadGroupReadsADamagedBlockAgain) {
    VirtualCli cli;
    const CliResult clean = cli.run({"read-group", "3", "--json"});
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const size_t cleanReads = cli.logger.acceptedLines().size();
    cli.logger.addLineFault("GED XA6", sim::LineFault::ShortReply, 3);
    const CliResult damaged = cli.run({"read-group", "3", "--json"});
    EXPECT_EQ(damaged.exitCode, 0) << damaged.err;
    EXPECT_EQ(damaged.out, clean.out);
    EXPECT_GT(cli.logger.acceptedLines().size() - cleanReads, cleanReads);
}

TEST(GroupCommands, WriteCoefficientSendsItsLineThenTheTitle) {
    VirtualCli cli;
    // A negative value is typed as it stands.
    const CliResult negative =
        cli.run({"write-coefficient", "1", "--gain", "1", "--order", "0", "-0.5", "--json"});
    EXPECT_EQ(negative.exitCode, 0) << negative.err;
    EXPECT_EQ(negative.out, "{\"sent\": \"SCV 00 FFFF800000\", \"history\": \"database\"}\n");
    const auto& accepted = cli.logger.acceptedLines();
    ASSERT_GE(accepted.size(), 2u);
    EXPECT_EQ(accepted[accepted.size() - 2], "SCV 00 FFFF800000");
    EXPECT_TRUE(accepted.back().starts_with("STT 0 mV   Group 1")) << accepted.back();

    // In the milliamp view order 1 is 200 times the millivolt coefficient.
    const CliResult milliamp =
        cli.run({"write-coefficient", "2", "--gain", "1", "--order", "1", "100", "--mA", "--json"});
    EXPECT_EQ(milliamp.exitCode, 0) << milliamp.err;
    EXPECT_EQ(milliamp.out, "{\"sent\": \"SCV 11 0000800000\", \"history\": \"database\"}\n");

    const CliResult read = cli.run({"read-group", "1", "--json"});
    EXPECT_NE(read.out.find(R"({"gain": 1, "order": 0, "hex": "FFFF800000", "value": "-5.00e-1"})"),
              std::string::npos)
        << read.out;
    // The title line went with it, the group's own title and units unchanged.
    EXPECT_NE(read.out.find(R"("title": "Group 1         ", "units": "mV   ")"), std::string::npos)
        << read.out;
}

TEST(GroupCommands, RefusedCoefficientsExitTwoAndSendNothing) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"write-coefficient", "1", "--gain", "1", "--order", "2", "-128"},
         "Entry Error: Range for the 2nd order is limited to +/- 127.9999999997 mV\n"},
        {{"write-coefficient", "1", "--gain", "1", "--order", "1", "-6553600", "--mA"},
         "Entry Error: Range for the 1st order is limited to +/- 6,553,599.99998 mA\n"},
        {{"write-coefficient", "1", "--gain", "2", "--order", "1", "2"},
         "keldervox-cli: write-coefficient: group 1 has no gain range 2 in use (1 in use)\n"},
        {{"write-coefficient", "1", "--gain", "1", "--order", "1", "1,5"},
         "keldervox-cli: write-coefficient: 1,5 is not a number\n"},
        {{"write-coefficient", "17", "--gain", "1", "--order", "1", "1"},
         "keldervox-cli: write-coefficient: the group is a number from 1 to 16\n"},
        {{"read-group", "0"}, "keldervox-cli: read-group: the group is a number from 1 to 16\n"},
    };
    VirtualCli cli;
    for (const auto& c : cases) {
        const CliResult r = cli.run(with(c.args, {"--json"}));
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The refusal is the one JSON object on standard output.
        EXPECT_TRUE(r.out.starts_with(R"({"error": {"exit": 2, "message": ")")) << r.out;
    }
    for (const std::string& line : cli.logger.acceptedLines()) {
        EXPECT_FALSE(line.starts_with("SCV") || line.starts_with("STT")) << line;
    }
    // Group 1 still holds its factory equation.
    const CliResult read = cli.run({"read-group", "1", "--json"});
    EXPECT_NE(read.out.find(factoryCoefficients(false)), std::string::npos) << read.out;
}

TEST(GroupCommands, WriteCoefficientChoosesTheGainRangeFirst) {
    VirtualCli cli;
    // Group 1 with two gain ranges, x1 and x10.
    sim::LoggerMemory& memory = cli.logger.memory();
    const uint32_t info = sim::LoggerMemory::infoBase(0);
    memory.set(info + sim::LoggerMemory::kInfoGainConfig, 0x20);
    memory.set(info + sim::LoggerMemory::kInfoGains + 1, 10);

    const CliResult written =
        cli.run({"write-coefficient", "1", "--gain", "2", "--order", "1", "2.5", "--json"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "{\"sent\": \"SCV 05 0002800000\", \"history\": \"database\"}\n");

    const CliResult read = cli.run({"read-group", "1", "--json", "--decimal"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(R"("gains": [1, 10, 0, 0])"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find(R"({"gain": 2, "order": 1, "hex": "0002800000", "value": "2.5"})"),
              std::string::npos)
        << read.out;
    // Gain set 1 is untouched.
    EXPECT_NE(read.out.find(R"({"gain": 1, "order": 1, "hex": "0001000000", "value": "1"})"),
              std::string::npos)
        << read.out;
}

// The logger pulled away during the chain: the command ends with the line lost, and says so.
TEST(GroupCommands, ALoggerUnpluggedDuringAnEquationEndsTheCommand) {
    VirtualCli cli;
    cli.everyStep = [](VirtualCli& c) {
        const auto& received = c.logger.receivedLines();
        if (!received.empty() && received.back().starts_with("SCV")) c.unplug();
    };
    const CliResult r = cli.run({"write-coefficient", "1", "--gain", "1", "--order", "1", "2"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("disconnected"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kv::test
