// keldervox-cli's group, record and firmware commands as a script runs them, against
// keldervox-sim on a pseudo-terminal and against the built-in virtual logger.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CliRun.h"
#include "LoggerImage.h"
#include "RecordFiles.h"
#include "sim/LoggerMemory.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRecords = 12;          // keldervox-sim's records in these tests
constexpr int kBuiltInRecords = 20;   // the built-in logger's sample records
constexpr uint32_t kRecordsSeed = 1;  // both loggers' record generator

// The sixteen coefficients of a factory group (order 1 of every gain set is 1.0) as read-group
// prints them, "S.N." or "Dec.".
std::string factoryCoefficients(bool decimal) {
    // Builds the entries without surrounding brackets, gain sets 1 to 4 outside and orders 0 to 3
    // inside, sixteen in all; callers wrap the text or search for it.
    std::string out;
    for (int gain = 1; gain <= 4; ++gain) {
        for (int order = 0; order < 4; ++order) {
            // Order 1 is the only nonzero coefficient, written 1.00 in S.N. form and 1 with
            // --decimal.
            const bool one = order == 1;
            const std::string value = one ? (decimal ? "1" : "1.00") : (decimal ? "0" : "0.00");
            // The separator goes before each entry but the first, so the text neither starts nor
            // ends with a comma.
            if (!out.empty()) out += ", ";
            out += "{\"gain\": " + std::to_string(gain) + ", \"order\": " + std::to_string(order) +
                   ", \"hex\": \"" + (one ? "0001000000" : "0000000000") + "\", \"value\": \"" +
                   value + "\"}";
        }
    }
    return out;
}

// Counts the image's lines less one, taking each line to end in a newline and the last to carry no
// data: the two-line image written in FlashRefusesAnImageThatIsNotTheLoggers gives 1.
int dataRecordsOf(const std::string& image) {
    return static_cast<int>(std::count(image.begin(), image.end(), '\n')) - 1;
}

class CliCommands : public CliLoggerTest {
protected:
    std::vector<std::string> simulatorArgs() const override {
        return {"--records", std::to_string(kRecords)};
    }
    // The expected count depends on the logger in use: a set simulator means keldervox-sim,
    // started with kRecords records by simulatorArgs.
    int records() const { return simulator ? kRecords : kBuiltInRecords; }
    // The same generator and seed as both loggers, so the expected lines can be compared byte for
    // byte with a downloaded file.
    std::vector<std::string> stored() const {
        return sim::makeSampleRecordLines(records(), kRecordsSeed);
    }

    TempFolder tmp;
};

// Every TEST_P here runs twice, once per bool value, and the tests branch on whether simulator is
// set.
INSTANTIATE_TEST_SUITE_P(Loggers, CliCommands, ::testing::Values(true, false), LoggerName);

TEST_P(CliCommands, ReadGroupGivesEveryGainSetAsTheEditorShowsIt) {
    for (const bool decimal : {false, true}) {
        std::vector<std::string> args{"read-group", "3", "--json"};
        if (decimal) args.push_back("--decimal");
        const RunResult r = cli(on(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The title is padded to sixteen characters and the units to five; only the first gain set
        // is in use, so gains is [1, 0, 0, 0].
        EXPECT_EQ(r.out,
                  "{\"group\": 3, \"title\": \"Group 3         \", \"units\": \"mV   \", "
                  "\"sampling\": \"7F\", \"gains\": [1, 0, 0, 0], \"reversed\": false, "
                  "\"coefficients\": [" +
                      factoryCoefficients(decimal) + "]}\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(CliCommands, CalibrateProgramsWhatReadGroupThenShows) {
    // Three points out of reading order, under a header line.
    tmp.write("points.csv", "reading,ppm\n100,0\n300,100\n200,40\n");
    const RunResult r = cli(
        on({"calibrate", "4", "--gain", "1", tmp.name("points.csv"), "--order", "2", "--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Orders 3 to 0 of gain set 1 of the fourth group (digit 3), then its title line.
    const std::regex line(R"re("SCV 3([0-3]) ([0-9A-F]{10})")re");
    std::vector<std::pair<std::string, std::string>> sent;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it) {
        sent.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    // An order 2 fit still sends four lines, one for each order 0 to 3.
    ASSERT_EQ(sent.size(), 4u) << r.out;
    EXPECT_NE(r.out.find("\"STT 3 "), std::string::npos) << r.out;

    if (!simulator) return;  // the built-in logger lives as long as one command
    const RunResult read = cli(on({"read-group", "4", "--json"}));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Each value sent must come back from read-group at the same order of gain set 1, which shows
    // keldervox-sim kept what calibrate wrote.
    for (const auto& [order, hex] : sent) {
        const std::string coefficient =
            R"({"gain": 1, "order": )" + order + R"(, "hex": ")" + hex + "\"";
        EXPECT_NE(read.out.find(coefficient), std::string::npos) << coefficient << "\n" << read.out;
    }
}

TEST_P(CliCommands, WriteCoefficientSendsItsLineThenTheTitle) {
    // A negative value is typed as it stands.
    const RunResult negative =
        cli(on({"write-coefficient", "1", "--gain", "1", "--order", "0", "-0.5", "--json"}));
    EXPECT_EQ(negative.exitCode, 0) << negative.err;
    // The first digit after SCV is the group less one, 0 for group 1.
    EXPECT_EQ(negative.out, "{\"sent\": \"SCV 00 FFFF800000\"}\n");

    // In the milliamp view order 1 is 200 times the millivolt coefficient.
    const RunResult milliamp =
        cli(on({"write-coefficient", "2", "--gain", "1", "--order", "1", "100", "--mA", "--json"}));
    EXPECT_EQ(milliamp.exitCode, 0) << milliamp.err;
    // By the rule above, 100 mA at order 1 is 0.5 in the millivolt view; the first digit is 1 for
    // group 2.
    EXPECT_EQ(milliamp.out, "{\"sent\": \"SCV 11 0000800000\"}\n");

    if (!simulator) return;  // the built-in logger lives as long as one command
    const RunResult read = cli(on({"read-group", "1", "--json"}));
    // In S.N. form the stored -0.5 reads back as -5.00e-1.
    EXPECT_NE(read.out.find(R"({"gain": 1, "order": 0, "hex": "FFFF800000", "value": "-5.00e-1"})"),
              std::string::npos)
        << read.out;
    // The title line went with it, the group's own title and units unchanged.
    EXPECT_NE(read.out.find(R"("title": "Group 1         ", "units": "mV   ")"), std::string::npos)
        << read.out;
}

// A refused command line and a fragment its standard error must contain.
struct Refusal {
    std::vector<std::string> args;
    std::string message;
};

TEST_P(CliCommands, RefusedCoefficientsExitTwoAndSendNothing) {
    // Out-of-range values in either view, a gain set not in use, a comma as decimal mark, and a
    // group out of range for both commands.
    const std::vector<Refusal> cases{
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
    for (const Refusal& c : cases) {
        // --json is added to every case, so each refusal is also checked as the JSON error on
        // standard output.
        const RunResult r = cli(on(with(c.args, {"--json"})));
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The refusal is the one JSON object on standard output.
        EXPECT_TRUE(r.out.starts_with(R"({"error": {"exit": 2, "message": ")")) << r.out;
    }
    // Only keldervox-sim keeps its memory from one command to the next, so the check that nothing
    // was written runs only there.
    if (!simulator) return;
    // Nothing reached the logger: group 1 still holds its factory equation.
    const RunResult read = cli(on({"read-group", "1", "--json"}));
    // The S.N. form of the whole factory list must appear unchanged.
    EXPECT_NE(read.out.find(factoryCoefficients(false)), std::string::npos) << read.out;
}

TEST_P(CliCommands, DownloadWritesTheRecordsInEachMode) {
    const std::vector<std::string> all = stored();
    const std::string file = tmp.name("records.txt");
    const RunResult first = cli(on({"download", file, "--json"}));
    EXPECT_EQ(first.exitCode, 0) << first.err;
    // The line count equals the logger's records, and none of them were unreadable.
    EXPECT_EQ(first.out, "{\"file\": \"" + file + "\", \"lines\": " + std::to_string(records()) +
                             ", \"unreadableLines\": 0}\n");
    // The file holds exactly the lines the generator gives for the same seed.
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all));
    // The window's own message, and the count of lines as progress.
    EXPECT_NE(first.err.find("Communications Message: Data Download Complete\n"), std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("download: " + std::to_string(records()) + " lines\n"),
              std::string::npos)
        << first.err;

    // The file now exists: the window's question, refused without --yes, and nothing written.
    const RunResult refused = cli(on({"download", file, "--append"}));
    // Exit code 5 is a question left unanswered.
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_NE(refused.err.find("File Warning!: You are about to write to an existing file.\n"
                               "Please be sure of the filename.\n"
                               "keldervox-cli: not answered; --yes answers OK\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    // The refused append left the file as the first download wrote it.
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all));

    const RunResult appended = cli(on({"download", file, "--append", "--yes"}));
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    // With --yes the records are added after the first copy.
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all) + fileOf(all));

    const auto group2 = ofGroup(all, 2);
    // Without records of group 2 the comparison below would pass on two empty files.
    ASSERT_FALSE(group2.empty());
    const RunResult one = cli(on({"download", tmp.name("group2.txt"), "--group", "2"}));
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(tmp.read("group2.txt"), fileOf(group2));

    // --sequential writes the same records ordered by group.
    const auto sorted = sortedByGroup(all);
    const RunResult sequential = cli(on({"download", tmp.name("sorted.txt"), "--sequential"}));
    EXPECT_EQ(sequential.exitCode, 0) << sequential.err;
    EXPECT_EQ(tmp.read("sorted.txt"), fileOf(sorted));
}

TEST_P(CliCommands, DownloadRefusesWrongNamesAndModes) {
    const std::vector<Refusal> cases{
        {{"download", tmp.name("records"), "--json"},
         "File Error: An extension is required.\nPlease check filename.\n"},
        {{"download", tmp.name("no-such-folder/records.txt")},
         "File Error 76 d: Filepath not found."},
        {{"download", tmp.name("r.txt"), "--group", "17"},
         "keldervox-cli: download: --group is a group number from 1 to 16\n"},
        {{"download", tmp.name("r.txt"), "--group", "2", "--sequential"},
         "keldervox-cli: download: --sequential and --group exclude each other\n"},
    };
    // Exit codes by case index: 4 for the two file errors, 2 for the two argument errors.
    const std::vector<int> codes{4, 4, 2, 2};
    for (size_t i = 0; i < cases.size(); ++i) {
        const RunResult r = cli(on(cases[i].args));
        EXPECT_EQ(r.exitCode, codes[i]) << cases[i].message;
        EXPECT_NE(r.err.find(cases[i].message), std::string::npos) << r.err;
        // Only with --json does a failure print anything on standard output.
        const bool json = cases[i].args.back() == "--json";
        EXPECT_EQ(r.out.starts_with(R"({"error": {"exit": )"), json) << r.out;
        if (!json) {
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_P(CliCommands, DeleteRecordsOnlyWithYes) {
    // Without --yes the caution is shown and counts as refused, exit 5; each cli call is a new
    // process, so no download has been made in it.
    const RunResult refused = cli(on({"delete-records"}));
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_TRUE(refused.err.starts_with(
        "Keldervox GUI: CAUTION\nAll records in the Keldervox will be permanently lost.\n"
        "Be sure you have downloaded all the records that you wish to retain.\n"
        "No download has been made since the program started.\n"
        "keldervox-cli: not answered; --yes answers OK\n"))
        << refused.err;
    EXPECT_EQ(refused.out, "");

    if (simulator) {
        // Refused, nothing was deleted.
        const RunResult kept = cli(on({"download", tmp.name("kept.txt"), "--json"}));
        EXPECT_NE(kept.out.find("\"lines\": " + std::to_string(kRecords)), std::string::npos)
            << kept.out << kept.err;
    }

    const RunResult deleted = cli(on({"delete-records", "--yes", "--json"}));
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    // With --yes the one line sent to the logger is CSD.
    EXPECT_EQ(deleted.out, "{\"sent\": \"CSD\"}\n");

    if (!simulator) return;
    const RunResult empty = cli(on({"download", tmp.name("empty.txt"), "--json"}));
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    // After the delete the download finds no lines and writes an empty file.
    EXPECT_NE(empty.out.find("\"lines\": 0,"), std::string::npos) << empty.out;
    EXPECT_EQ(tmp.read("empty.txt"), "");
}

TEST_P(CliCommands, FlashTransfersTheImageOnceTheLoaderAnnouncesItself) {
    const std::string image = smallLoggerImage();
    const std::string path = tmp.name("KV316.HEX");
    std::ofstream(path, std::ios::binary) << image;

    // First without --yes: the upgrade question names the file and is refused with exit 5.
    const RunResult refused = cli(on({"flash", path}));
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_TRUE(
        refused.err.starts_with("Upgrade Notice: Send 'New Keldervox Operating System' "
                                "to Keldervox?\n" +
                                path + "\nkeldervox-cli: not answered; --yes answers OK\n"))
        << refused.err;

    // Child runs the program in the background so the test can react to what it writes on standard
    // error.
    Child child(kCli, on({"flash", path, "--yes", "--json"}));
    // The instructions that put the logger into its loader; keldervox-sim needs its buttons
    // pressed, the built-in logger presses its own.
    ASSERT_TRUE(child.waitForErr("REPEAT IF NECESSARY... UNTIL THIS SCREEN CHANGES.\n", 30s));
    if (simulator) simulator->process->signal(SIGUSR1);
    // Waits for the flash to end once the loader has been reached.
    const RunResult r = child.wait(kCliRunLimit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The JSON result counts the image's data records, the count dataRecordsOf gives for the same
    // text.
    EXPECT_EQ(r.out, "{\"records\": " + std::to_string(dataRecordsOf(image)) + "}\n");
    EXPECT_NE(r.err.find("Initialize Keldervox for Upgrade: TO PLACE THE KELDERVOX IN TO THE "
                         "PROGRAMMING MODE:\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Keldervox Programming Mode Successfully Entered: \nVersion 1 Loader "
                         "Found.\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed: \n\n\nPlease press all four buttons on "
                         "the Keldervox, and release.\n"),
              std::string::npos)
        << r.err;
    // Progress is written on standard error and must reach 100%.
    EXPECT_NE(r.err.find("flash: 100%\n"), std::string::npos) << r.err;
}

TEST_P(CliCommands, FlashRefusesAnImageThatIsNotTheLoggers) {
    const std::string path = tmp.name("KV999.HEX");
    // Two HEX lines that the program must not take for a logger image.
    std::ofstream(path, std::ios::binary) << ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n"
                                             ":00000001FF\n";
    const RunResult r = cli(on({"flash", path, "--yes"}));
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("File Warning: The selected file is not a Keldervox HEX file\n"),
              std::string::npos)
        << r.err;
    // The refusal comes before the loader instructions, so the logger is never asked to change
    // mode.
    EXPECT_EQ(r.err.find("Initialize Keldervox"), std::string::npos) << r.err;

    const RunResult missing = cli(on({"flash", tmp.name("KV998.HEX"), "--yes"}));
    // A missing image is also exit 4, like the other file errors.
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err.find("File Warning: FILE NOT FOUND.\nPlease check filename.\n"),
              std::string::npos)
        << missing.err;
}

// keldervox-sim with a logger set up by the test.
class CliOnPrepared : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips instead of failing when either program is not built.
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
    }
    void serve(const std::vector<std::string>& args) {
        // Starts keldervox-sim with the given arguments; the device it reports must be a path
        // under /dev.
        simulator.emplace(args);
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << "device line: " << simulator->device;
    }

    // Empty until serve is called, so each test picks the simulator's arguments.
    std::optional<SimulatorProcess> simulator;
    TempFolder tmp;
};

TEST_F(CliOnPrepared, WriteCoefficientChoosesTheGainRangeFirst) {
    // Group 1 with two gain ranges, x1 and x10.
    sim::LoggerMemory memory;
    memory.loadFactorySettings();
    // infoBase(0) is the information block of group 1, the group written below.
    const uint32_t info = sim::LoggerMemory::infoBase(0);
    memory.set(info + sim::LoggerMemory::kInfoGainConfig, 0x20);
    // The second gain entry, which read-group later shows as the 10 in gains.
    memory.set(info + sim::LoggerMemory::kInfoGains + 1, 10);
    // Saved before serve so keldervox-sim starts from this memory; the assertion stops the test if
    // the file was not written.
    ASSERT_TRUE(memory.save(tmp.path("memory.bin")));
    serve({"--memory", tmp.name("memory.bin")});
    const std::vector<std::string> port{"--port", simulator->device};

    const RunResult written =
        cli(with({"write-coefficient", "1", "--gain", "2", "--order", "1", "2.5", "--json"}, port));
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // The second digit is 5 here, where gain set 1 gave 0 for order 0 and 1 for order 1, so it
    // follows the gain set as well as the order.
    EXPECT_EQ(written.out, "{\"sent\": \"SCV 05 0002800000\"}\n");

    const RunResult read = cli(with({"read-group", "1", "--json", "--decimal"}, port));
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

TEST_F(CliOnPrepared, FlashGivesUpWhenTheLoaderFallsSilent) {
    // Every answer to the erase is lost: five time-outs end the transfer.
    serve({"--loader-silence", "5"});
    const std::string path = tmp.name("KV316.HEX");
    std::ofstream(path, std::ios::binary) << smallLoggerImage();
    Child child(kCli, {"flash", path, "--yes", "--port", simulator->device});
    // Only the start of the instruction line is awaited here.
    ASSERT_TRUE(child.waitForErr("REPEAT IF NECESSARY", 30s));
    // SIGUSR1 has keldervox-sim press the buttons, after which the loader leaves the erase
    // unanswered.
    simulator->process->signal(SIGUSR1);
    const RunResult r = child.wait(kCliRunLimit);
    // Exit 3, as for a logger not found, and nothing on standard output since --json is not given.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("OS Upgrade Error: Erase Failure.  Please start over.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kv::test
