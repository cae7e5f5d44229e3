// keldervox-cli's words: help, version, wrong use, and arguments checked before any port is opened.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CliHarness.h"

namespace kv::test {
namespace {

// Both requests and every per-command help go through one VirtualCli, so the portsOpened check at
// the end covers all of them: none of these requests may open a port.
TEST(Usage, VersionAndHelpNeedNoLogger) {
    VirtualCli cli;
    const CliResult version = cli.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");

    const CliResult all = cli.run({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    // Each command must be listed in the general help on a line that starts with two spaces, then
    // the name, then a space; the space stops a name matching only as the start of a longer word.
    for (const char* command : {"identify", "get-setup", "set-clock", "set-interval", "read-group",
                                "write-coefficient", "download", "delete-records", "flash"}) {
        EXPECT_NE(all.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        // The command's own help must open with its usage line and list the four flags every
        // command shares.
        const CliResult one = cli.run({command, "--help"});
        EXPECT_EQ(one.exitCode, 0) << command;
        EXPECT_TRUE(one.out.starts_with(std::string("Usage: keldervox-cli ") + command)) << one.out;
        for (const char* flag : {"--port DEVICE", "--simulate", "--json", "--help"}) {
            EXPECT_NE(one.out.find(std::string("\n  ") + flag), std::string::npos)
                << command << " " << flag;
        }
    }
    // Flags that belong to single commands, checked in that command's help beside the shared ones;
    // identify, get-setup and set-interval have none of their own here.
    const std::vector<std::pair<const char*, std::vector<const char*>>> ownFlags{
        {"set-clock", {"--time HH:MM:SS", "--date MM/DD/YY"}},
        {"read-group", {"--decimal"}},
        {"write-coefficient", {"--gain G", "--order K", "--mA"}},
        {"download", {"--sequential", "--group N", "--append", "--yes"}},
        {"delete-records", {"--yes"}},
        {"flash", {"--yes"}},
    };
    for (const auto& [command, flags] : ownFlags) {
        const CliResult help = cli.run({command, "--help"});
        for (const char* flag : flags) {
            EXPECT_NE(help.out.find(std::string("\n  ") + flag), std::string::npos)
                << command << " " << flag << "\n"
                << help.out;
        }
    }
    EXPECT_EQ(cli.portsOpened, 0);
}

// Every case must be refused with exit code 2 before any logger is looked for, so one VirtualCli
// serves them all and its port count stays at zero.
TEST(Usage, WrongUseExitsTwoBeforeAnyPortIsOpened) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Usage: keldervox-cli COMMAND"},
        {{"format-logger"}, "keldervox-cli: unknown command format-logger\n"},
        {{"identify", "--port", "/dev/null", "--simulate"},
         "keldervox-cli: --port and --simulate exclude each other\n"},
        {{"identify", "--port", ""},
         "keldervox-cli: --port needs a device, for example --port /dev/ttyUSB0\n"},
        {{"set-interval"}, "keldervox-cli: set-interval: wrong number of arguments\n"},
        {{"set-interval", "00:10:00", "--fast"},
         "keldervox-cli: set-interval: unknown option --fast\n"},
        {{"set-clock", "--time"}, "keldervox-cli: set-clock: --time needs HH:MM:SS\n"},
        // A typing error in a number is told at once, without a search for the logger.
        {{"read-group", "17"}, "keldervox-cli: read-group: the group is a number from 1 to 16\n"},
        {{"write-coefficient", "3", "1.5", "--gain", "5", "--order", "1"},
         "keldervox-cli: write-coefficient: --gain is a gain set from 1 to 4\n"},
        {{"download", "x.txt", "--group", "0"},
         "keldervox-cli: download: --group is a group number from 1 to 16\n"},
        {{"calibrate", "3", "points.csv", "--gain", "1", "--order", "4"},
         "keldervox-cli: calibrate: --order must be 1, 2 or 3\n"},
    };
    VirtualCli cli;
    for (const auto& c : cases) {
        const CliResult r = cli.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // starts_with rather than equality, because a hint may follow the message, as the --json
        // case below shows with its Try line.
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        // Without --json a refusal writes nothing on standard output.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(cli.portsOpened, 0);

    // With --json the same refusal also goes to standard output as one JSON object, its line
    // breaks written as escapes inside the message string.
    const CliResult json = cli.run({"read-group", "17", "--json"});
    EXPECT_EQ(json.exitCode, 2);
    // The whole message, its hint with it.
    EXPECT_EQ(json.out, R"({"error": {"exit": 2, "message": "keldervox-cli: read-group: )"
                        R"(the group is a number from 1 to 16\nTry 'keldervox-cli read-group )"
                        R"(--help'."}})"
                        "\n");
}

// A command that opens its device fails at once when it is not there: the program's own drive,
// in-process, with the machine's clock.
TEST(Usage, AMissingDeviceIsNotFound) {
    qtApp();
    std::ostringstream out;
    std::ostringstream err;
    // RunCli is called directly with string streams, not through VirtualCli, so the program's real
    // device opening runs against a path that does not exist.
    const int code =
        cli::RunCli({"identify", "--port", "/dev/keldervox-test-absent", "--json"}, out, err);
    // Exit code 3 is a logger that could not be reached, apart from the 2 of wrong use.
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(
        err.str().starts_with("COMMUNICATIONS ERROR: Keldervox NOT FOUND\nPlease be sure a "
                              "Keldervox is attached to a serial port and is powered up.\n"))
        << err.str();
    // Why, as the window's details say it.
    EXPECT_NE(err.str().find("port 1 (/dev/keldervox-test-absent): absent"), std::string::npos)
        << err.str();
    // A script reads the failure where it would have read the result.
    EXPECT_TRUE(out.str().starts_with(R"({"error": {"exit": 3, "message": "COMMUNICATIONS ERROR: )"
                                      R"(Keldervox NOT FOUND\nPlease be sure)"))
        << out.str();
    // The JSON object must also close at the very end, so nothing follows the message.
    EXPECT_TRUE(out.str().ends_with("\"}}\n")) << out.str();
}

}  // namespace
}  // namespace kv::test
