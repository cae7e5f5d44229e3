// keldervox-cli's record commands in-process on virtual time: the download in each mode, its
// refusals and faults, the deletion, and the summary of a record file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "e2e/RecordFiles.h"
#include "support/SmallDisk.h"

namespace kv::test {
namespace {

constexpr uint32_t kRecordsSeed = 1;  // the virtual logger's record generator

std::vector<std::string> storedRecords(int count) {
    return sim::makeSampleRecordLines(count, kRecordsSeed);
}

TEST(RecordsCommands, DownloadWritesTheRecordsInEachMode) {
    constexpr int kRecords = 12;
    VirtualCli cli({}, kRecords);
    const std::vector<std::string> all = storedRecords(kRecords);
    TempFolder& tmp = cli.folder;
    const std::string file = tmp.name("records.txt");
    const CliResult first = cli.run({"download", file, "--json"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out,
              "{\"file\": \"" + file + "\", \"lines\": " + std::to_string(kRecords) +
                  ", \"unreadableLines\": 0, \"damagedLines\": [], \"history\": \"database\"}\n");
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all));
    // The window's own message, and the count of lines as progress.
    EXPECT_NE(first.err.find("Communications Message: Data Download Complete\n"), std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("download: " + std::to_string(kRecords) + " lines\n"),
              std::string::npos)
        << first.err;

    // The file now exists: the window's question, refused without --yes, and nothing written.
    const CliResult refused = cli.run({"download", file, "--append"});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_NE(refused.err.find("File Warning!: You are about to write to an existing file.\n"
                               "Please be sure of the filename.\n"
                               "keldervox-cli: not answered; --yes answers OK\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all));

    const CliResult appended = cli.run({"download", file, "--append", "--yes"});
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    EXPECT_EQ(tmp.read("records.txt"), fileOf(all) + fileOf(all));

    const auto group2 = ofGroup(all, 2);
    ASSERT_FALSE(group2.empty());
    const CliResult one = cli.run({"download", tmp.name("group2.txt"), "--group", "2"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(tmp.read("group2.txt"), fileOf(group2));

    const CliResult sequential = cli.run({"download", tmp.name("sorted.txt"), "--sequential"});
    EXPECT_EQ(sequential.exitCode, 0) << sequential.err;
    EXPECT_EQ(tmp.read("sorted.txt"), fileOf(sortedByGroup(all)));
}

// Ten thousand records, as a full logger holds them, byte for byte.
TEST(RecordsCommands, ALongDownloadKeepsEveryRecord) {
    constexpr int kRecords = 10000;
    VirtualCli cli({}, kRecords);
    const std::string file = cli.folder.name("all.txt");
    const CliResult r = cli.run({"download", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cli.folder.read("all.txt"), fileOf(storedRecords(kRecords)));
}

TEST(RecordsCommands, DownloadRefusesWrongNamesAndModes) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    const struct {
        std::vector<std::string> args;
        std::string message;
        int code;
    } cases[] = {
        {{"download", tmp.name("records"), "--json"},
         "File Error: An extension is required.\nPlease check filename.\n",
         4},
        {{"download", tmp.name("no-such-folder/records.txt")},
         "File Error 76 d: Filepath not found.",
         4},
        {{"download", tmp.name("r.txt"), "--group", "17"},
         "keldervox-cli: download: --group is a group number from 1 to 16\n",
         2},
        {{"download", tmp.name("r.txt"), "--group", "2", "--sequential"},
         "keldervox-cli: download: --sequential and --group exclude each other\n",
         2},
    };
    for (const auto& c : cases) {
        const CliResult r = cli.run(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Only with --json does a failure print anything on standard output.
        const bool json = c.args.back() == "--json";
        EXPECT_EQ(r.out.starts_with(R"({"error": {"exit": )"), json) << r.out;
        if (!json) {
            EXPECT_EQ(r.out, "");
        }
    }
    for (const std::string& line : cli.logger.acceptedLines()) {
        EXPECT_FALSE(line.starts_with("DLD")) << line;
    }
}

// Without a file name, the records tab's file in the default folder: here the program's own
// folder, which the user may write to.
TEST(RecordsCommands, DownloadWithoutAFileWritesTheRecordsTabsFile) {
    VirtualCli cli;
    const CliResult r = cli.run({"download", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    const std::regex result(R"re(^\{"file": "(.*/KVdata[0-9]{2,4}\.txt)", "lines": 20, )re");
    ASSERT_TRUE(std::regex_search(r.out, m, result)) << r.out;
    const std::string file = m[1];
    EXPECT_EQ(std::filesystem::path(file).parent_path(),
              std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, fileOf(storedRecords(20)));
    std::filesystem::remove(file);
}

TEST(RecordsCommands, DeleteRecordsOnlyWithYes) {
    constexpr int kRecords = 12;
    VirtualCli cli({}, kRecords);
    const CliResult refused = cli.run({"delete-records"});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_TRUE(refused.err.starts_with(
        "Keldervox GUI: CAUTION\nAll records in the Keldervox will be permanently lost.\n"
        "Be sure you have downloaded all the records that you wish to retain.\n"
        "No download has been made since the program started.\n"
        "keldervox-cli: not answered; --yes answers OK\n"))
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(cli.logger.records().size(), static_cast<size_t>(kRecords));

    const CliResult deleted = cli.run({"delete-records", "--yes", "--json"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "{\"sent\": \"CSD\"}\n");
    EXPECT_TRUE(cli.logger.records().empty());

    const CliResult empty = cli.run({"download", cli.folder.name("empty.txt"), "--json"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_NE(empty.out.find("\"lines\": 0,"), std::string::npos) << empty.out;
    EXPECT_EQ(cli.folder.read("empty.txt"), "");
}

// A download cut short keeps every complete line that arrived, byte for byte as the logger sent
// them, and says how many and where.
class DownloadCut : public ::testing::Test {
protected:
    static constexpr int kRecords = 250;  // more than arrive before the fault

    DownloadCut() : cli(Logger(), kRecords) {}
    static sim::LoggerConfig Logger() {
        sim::LoggerConfig c;
        c.recordPeriodMs = 20;  // the line at 9600 baud paces it
        return c;
    }
    // The fault, once the download has written its first progress line (100 lines in).
    void once(std::function<void(VirtualCli&)> fault) {
        cli.everyStep = [fault, done = false](VirtualCli& c) mutable {
            if (done || c.errSoFar().find(" lines\n") == std::string::npos) return;
            done = true;
            fault(c);
        };
    }
    // The number N of "the N lines received are in FILE", and that the file holds exactly the
    // logger's first N records.
    void expectKept(const CliResult& r, const std::string& file) {
        const std::string marker = "lines received are in " + file + "\n";
        const auto at = r.err.find(marker);
        ASSERT_NE(at, std::string::npos) << r.err;
        const auto start = r.err.rfind("the ", at) + 4;
        const int kept = std::stoi(r.err.substr(start, at - start));
        EXPECT_GE(kept, 100);
        EXPECT_LT(kept, kRecords);
        const auto all = storedRecords(kRecords);
        EXPECT_EQ(cli.folder.read(std::filesystem::path(file).filename().string()),
                  fileOf({all.begin(), all.begin() + kept}));
    }

    VirtualCli cli;
};

TEST_F(DownloadCut, ASignalStopsTheStreamAndKeepsTheLinesReceived) {
    const std::string file = cli.folder.name("records.txt");
    once([](VirtualCli& c) { c.raiseSignal(); });
    const CliResult r = cli.run({"download", file, "--json"});
    EXPECT_EQ(r.exitCode, 130) << r.err;
    expectKept(r, file);
    // Ctrl-C stopped the logger's stream: it answers again once the records that already filled
    // the line (this logger streams faster than the line carries) have gone.
    cli.everyStep = nullptr;
    EXPECT_EQ(cli.logger.mode(), sim::VirtualLogger::Mode::Command);
    cli.nowMs += 15000;
    const CliResult identify = cli.run({"identify"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
}

TEST_F(DownloadCut, ADeviceRemovedKeepsTheLinesReceived) {
    const std::string file = cli.folder.name("records.txt");
    once([](VirtualCli& c) { c.unplug(); });
    const CliResult r = cli.run({"download", file, "--json"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    expectKept(r, file);
}

TEST_F(DownloadCut, ALoggerSwitchedOffKeepsTheLinesReceived) {
    const std::string file = cli.folder.name("records.txt");
    once([](VirtualCli& c) { c.logger.powerOff(c.nowMs); });
    const CliResult r = cli.run({"download", file, "--json"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    expectKept(r, file);
}

// The folder of the data file goes (a USB stick pulled): the lines go to a partial file beside it,
// and where that cannot be written either, to the temporary folder.
TEST_F(DownloadCut, AnUnwritableFileKeepsTheLinesInAPartialFile) {
    std::filesystem::create_directory(cli.folder.path("usb"));
    const std::string file = cli.folder.name("usb/kv-fault-test.txt");
    const std::string partial =
        (std::filesystem::temp_directory_path() / "kv-fault-test.partial.txt").string();
    std::filesystem::remove(partial);
    once([this](VirtualCli&) { std::filesystem::remove_all(cli.folder.path("usb")); });
    const CliResult r = cli.run({"download", file, "--json"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("download: " + file + " could not be written"), std::string::npos)
        << r.err;
    // The whole download arrived before the file was to be completed.
    const std::string marker =
        "the " + std::to_string(kRecords) + " lines received are in " + partial + "\n";
    EXPECT_NE(r.err.find(marker), std::string::npos) << r.err;
    // The command line has no button to press for the lines it kept.
    EXPECT_EQ(r.err.find("SAVE Downloaded Records"), std::string::npos) << r.err;
    std::ifstream in(partial, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, fileOf(storedRecords(kRecords)));
    std::filesystem::remove(partial);
}

// Over a file that already holds records: a download cut short leaves it byte for byte and keeps
// what arrived beside it (appended, in Append mode, as asked), with a true exit code.
TEST_F(DownloadCut, AFileWithContentOutlivesEveryCut) {
    struct Row {
        const char* what;
        std::function<void(VirtualCli&)> fault;
        bool append;
        int exitCode;
    };
    const std::vector<Row> rows{
        {"signal", [](VirtualCli& c) { c.raiseSignal(); }, false, 130},
        {"device removed", [](VirtualCli& c) { c.unplug(); }, false, 3},
        {"logger switched off", [](VirtualCli& c) { c.logger.powerOff(c.nowMs); }, false, 3},
        {"device removed, appending", [](VirtualCli& c) { c.unplug(); }, true, 3},
    };
    const std::string earlier = fileOf(storedRecords(30));
    const auto all = storedRecords(kRecords);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VirtualCli c(Logger(), kRecords);
        c.folder.write("site.txt", earlier);
        const std::string file = c.folder.name("site.txt");
        c.everyStep = [&row, done = false](VirtualCli& v) mutable {
            if (done || v.errSoFar().find(" lines\n") == std::string::npos) return;
            done = true;
            row.fault(v);
        };
        std::vector<std::string> words{"download", file, "--yes"};
        if (row.append) words.push_back("--append");
        const CliResult r = c.run(words);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        const std::string kept = row.append ? file : c.folder.name("site.partial.txt");
        // "...are in FILE\n", or "...are in NAME.partial.txt; FILE was left as it was\n".
        const std::string marker = " lines received are in " + kept;
        const auto at = r.err.find(marker);
        ASSERT_NE(at, std::string::npos) << r.err;
        const char after = r.err[at + marker.size()];
        EXPECT_TRUE(after == '\n' || after == ';') << r.err;
        const auto start = r.err.rfind("the ", at) + 4;
        const int received = std::stoi(r.err.substr(start, at - start));
        EXPECT_GE(received, 100);
        EXPECT_LT(received, kRecords);
        const std::string arrived = fileOf({all.begin(), all.begin() + received});
        if (row.append) {
            EXPECT_EQ(c.folder.read("site.txt"), earlier + arrived);
        } else {
            EXPECT_EQ(c.folder.read("site.txt"), earlier);
            EXPECT_EQ(c.folder.read("site.partial.txt"), arrived);
        }
    }
}

// The disk under a file with content fills during the download: the file stays as it was, and
// the lines, which cannot go beside it on that disk either, go to the temporary folder, named.
TEST_F(DownloadCut, AFullDiskLeavesTheFileAndKeepsTheLinesElsewhere) {
    SmallDisk disk(cli.folder.path("usb"), 64);
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const std::string earlier = fileOf(storedRecords(30));
    cli.folder.write("usb/site.txt", earlier);
    const std::string kept = (std::filesystem::temp_directory_path() / "site.partial.txt").string();
    std::filesystem::remove(kept);
    disk.fill(2048);
    const CliResult r = cli.run({"download", cli.folder.name("usb/site.txt"), "--yes"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(cli.folder.read("usb/site.txt"), earlier);
    EXPECT_NE(r.err.find("the " + std::to_string(kRecords) + " lines received are in " + kept),
              std::string::npos)
        << r.err;
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fileOf(storedRecords(kRecords)));
    std::filesystem::remove(kept);
}

// Lines the line damaged: exit 6, each named. With --verify the damage no check of a line's form
// can see (a digit turned into another) is caught by a second read; reads that never agree are
// named as unsettled, also with exit 6.
TEST(RecordsCommands, DamagedLinesAreNamedWithExitSixAndAVerifiedDownloadIsExact) {
    const auto stored = storedRecords(300);
    struct Row {
        const char* what;
        double corrupt;  // of each character
        double digit;    // of each record line
        bool verify;
        const char* named;  // on standard error, with exit 6; nullptr: exit 0 and the file exact
    };
    const std::vector<Row> rows{
        {"damaged lines", 0.02 / 64, 0, false, "do not read as records: line"},
        {"digits, read twice", 0, 0.01, true, nullptr},
        {"never settles", 0, 1.0, true, "not confirmed by a second read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::LoggerConfig config;
        config.seed = 7;
        config.corruptProbability = row.corrupt;
        config.recordDigitProbability = row.digit;
        VirtualCli c(config, 0);
        c.logger.setRecords(stored);
        std::vector<std::string> words{"download", c.folder.name("data.txt"), "--json"};
        if (row.verify) words.push_back("--verify");
        const CliResult r = c.run(words);
        if (row.named == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(c.folder.read("data.txt"), fileOf(stored));
            continue;
        }
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_NE(r.err.find(row.named), std::string::npos) << r.err;
        EXPECT_EQ(r.out.front(), '{') << r.out;
    }
}

// A downloaded file, summarised and exported without a logger.
TEST(RecordsCommands, RecordsSummariseAndExportAFile) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    // Fixed columns: record number, comma, group, date and time, reading in 32 to 40.
    tmp.write("records.txt",
              "0001,01 02/03/24 09:05:07           12.5\r\n"
              "0002,01 02/03/24 09:15:07           13.5\r\n"
              "0003,02 02/03/24 09:05:07          101.0\r\n"
              "garbage\r\n");
    const std::string file = tmp.name("records.txt");
    const CliResult json = cli.run({"records", file, "--json"});
    EXPECT_NE(json.out.find("\"group\":2"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.front(), '{') << json.out;

    // Done, and the line that is no record named: exit 6.
    EXPECT_EQ(json.exitCode, 6) << json.err;
    EXPECT_EQ(json.err, "records: 1 line of " + file + " does not read as records: line 4\n");
    const CliResult exported = cli.run({"records", file, "--csv", tmp.name("records.csv")});
    EXPECT_EQ(exported.exitCode, 6) << exported.err;
    EXPECT_TRUE(tmp.read("records.csv").starts_with("time,group,reading,latitude,longitude"));

    const CliResult missing = cli.run({"records", tmp.name("no-such-file.txt")});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err, "");
    EXPECT_EQ(cli.portsOpened, 0);
}

// `records` refuses a folder, a device and a file over 256 MB with exit 4, and a CSV over its own
// record file with exit 2, the file left as it was.
TEST(RecordsCommands, RecordsRefusesWhatIsNoDataFileAndAnExportOverItsInput) {
    VirtualCli cli;
    TempFolder& tmp = cli.folder;
    const std::string text = fileOf(storedRecords(5));
    tmp.write("KVdata.txt", text);
    tmp.write("big.txt", text);
    std::filesystem::resize_file(tmp.path("big.txt"), 256u * 1024 * 1024 + 1);
    for (const std::string& file : {tmp.name(""), std::string("/dev/zero"), tmp.name("big.txt")}) {
        const CliResult r = cli.run({"records", file});
        EXPECT_EQ(r.exitCode, 4) << file << ": " << r.err;
        EXPECT_EQ(r.out, "") << file;
    }
    const CliResult same =
        cli.run({"records", tmp.name("KVdata.txt"), "--csv", tmp.name("KVdata.txt")});
    EXPECT_EQ(same.exitCode, 2) << same.err;
    EXPECT_EQ(tmp.read("KVdata.txt"), text);
}

}  // namespace
}  // namespace kv::test
