// save-settings and load-settings in-process on virtual time: a selection saved and loaded back,
// the whole save, files that cannot be used, and a signal during either.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "settingsfile/SettingsFileFormat.h"

namespace kv::test {
namespace {

TEST(SettingsCommands, SaveThenLoadASelectionOfGroups) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    const std::string name = tmp.name("kv.txt");
    CliResult r =
        cli.run({"save-settings", name, "--groups", "2-1", "--descriptor", "bench", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"file\": \"" + name + "\", \"groups\": [2, 1], \"lines\": 51}\n");
    EXPECT_NE(r.err.find("File Message: Done Saving Settings"), std::string::npos) << r.err;
    const std::vector<std::string> lines = SplitLines(tmp.read("kv.txt"));
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], kSettingsHeader);
    EXPECT_EQ(lines[1], "bench");
    EXPECT_EQ(lines[3], "Group # 2");
    EXPECT_EQ(lines[4], "STT 1 mV   Group 2         ");

    // The file exists now: replacing it is a question that only --yes answers.
    r = cli.run({"save-settings", name, "--groups", "1"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("File Warning!: You are about to write over, an existing file."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(SplitLines(tmp.read("kv.txt")), lines);

    // The logger is changed meanwhile; the load puts back what the file holds.
    ASSERT_EQ(cli.run({"write-coefficient", "2", "--gain", "1", "--order", "1", "7"}).exitCode, 0);
    const size_t mark = cli.logger.acceptedLines().size();
    r = cli.run({"load-settings", name, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 2 x (STT, 16 SCV, SGV, NOS) and 5 setup lines.
    EXPECT_EQ(r.out, "{\"sent\": 43, \"history\": \"database\"}\n");
    EXPECT_NE(r.err.find("File Message: Transfer Complete"), std::string::npos) << r.err;
    // Every command line of the file reached the logger, in the file's order.
    const auto& accepted = cli.logger.acceptedLines();
    size_t next = mark;
    int found = 0;
    for (const std::string& line : lines) {
        const bool command =
            line.size() > 3 && line[3] == ' ' && std::isupper(static_cast<unsigned char>(line[0]));
        if (!command) continue;
        while (next < accepted.size() && accepted[next] != line) ++next;
        EXPECT_LT(next, accepted.size()) << line;
        ++found;
    }
    EXPECT_EQ(found, 43);
    const CliResult read = cli.run({"read-group", "2", "--json"});
    EXPECT_NE(read.out.find(R"({"gain": 1, "order": 1, "hex": "0001000000")"), std::string::npos)
        << read.out;
}

// All sixteen groups and the setup, every block read twice.
TEST(SettingsCommands, AWholeSaveHoldsEveryGroup) {
    VirtualCli cli;
    const std::string name = cli.folder.name("all.txt");
    const CliResult r = cli.run({"save-settings", name, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = cli.folder.read("all.txt");
    for (int group = 0; group < 16; ++group) {
        const std::string title = std::string("STT ") + "0123456789ABCDEF"[group];
        EXPECT_NE(text.find(title), std::string::npos) << title;
    }
    for (const char* setup : {"SOV C2", "WRM 050", "BLT 010", "TBW 00:10:00", "RST T"}) {
        EXPECT_NE(text.find(setup), std::string::npos) << setup;
    }
}

TEST(SettingsCommands, FilesThatCannotBeUsedExitFour) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    CliResult r = cli.run({"load-settings", tmp.name("none.txt")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("(file not found)"), std::string::npos) << r.err;
    tmp.write("notes.txt", "notes\r\n");
    r = cli.run({"load-settings", tmp.name("notes.txt")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("(Not a valid Keldervox setup file)"), std::string::npos) << r.err;
    r = cli.run({"save-settings", tmp.name("kv.doc"), "--groups", "1"});
    EXPECT_EQ(r.exitCode, 2);
    r = cli.run({"save-settings", tmp.name("kv.txt"), "--groups", "0-3"});
    EXPECT_EQ(r.exitCode, 2);
    // Nothing was programmed.
    for (const std::string& line : cli.logger.acceptedLines()) {
        EXPECT_TRUE(line == "RST" || line.starts_with("GED")) << line;
    }
}

// SIGINT or SIGTERM during a save or a load stops it after the line in flight, says how far it
// got and exits 130: a save leaves the earlier file as it was, a load says how many lines the
// logger holds.
TEST(SettingsCommands, ASignalStopsAfterTheLineInFlightAndSaysHowFarItGot) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    const std::string earlier = std::string(kSettingsHeader) + "\r\nthe earlier save\r\n";
    ASSERT_EQ(cli.run({"save-settings", tmp.name("all.txt"), "--groups", "1-6"}).exitCode, 0);
    // The signal once the command's progress shows.
    auto signalAt = [&](const std::string& label) {
        cli.everyStep = [label, done = false](VirtualCli& c) mutable {
            if (done || c.errSoFar().find(label) == std::string::npos) return;
            done = true;
            c.raiseSignal();
        };
    };
    tmp.write("old.txt", earlier);
    signalAt("save-settings: ");
    const CliResult saved = cli.run({"save-settings", tmp.name("old.txt"), "--yes"});
    EXPECT_EQ(saved.exitCode, 130) << saved.err;
    EXPECT_NE(saved.err.find("interrupted: nothing was written; the earlier file is unchanged"),
              std::string::npos)
        << saved.err;
    EXPECT_EQ(tmp.read("old.txt"), earlier);

    signalAt("load-settings: ");
    const size_t mark = cli.logger.acceptedLines().size();
    const CliResult loaded = cli.run({"load-settings", tmp.name("all.txt")});
    EXPECT_EQ(loaded.exitCode, 130) << loaded.err;
    // "N of M lines of the file reached the Keldervox": N is what the logger took.
    const std::regex said(R"(interrupted: (\d+) of (\d+) lines of the file reached the Keldervox)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(loaded.err, m, said)) << loaded.err;
    const int reached = std::stoi(m[1].str());
    EXPECT_EQ(std::stoi(m[2].str()), 6 * 19 + 5);
    int taken = 0;
    for (size_t i = mark; i < cli.logger.acceptedLines().size(); ++i) {
        const std::string& line = cli.logger.acceptedLines()[i];
        taken += line != "RST" && !line.starts_with("GED") ? 1 : 0;
    }
    EXPECT_EQ(reached, taken) << loaded.err;
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 6 * 19 + 5);
}

}  // namespace
}  // namespace kv::test
