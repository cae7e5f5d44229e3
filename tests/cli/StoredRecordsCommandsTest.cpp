/*
 * Exercises the `records` subcommand against a real database: importing logger record files,
 * querying them back as a CSV file, a text summary or JSON, and listing gaps. The fixture runs
 * each of its tests once per entry of BothDatabases. SetUp makes a fresh database in the CLI's own
 * temporary folder, and Import and Query build the command lines around it, so every test starts
 * empty. Expectations are partial matches on the command's standard output and error, plus its
 * exit code. The tests outside the fixture cover an unreachable server, a query that must create
 * nothing, and usage mistakes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "CliHarness.h"
#include "StoredRecordsTestUtil.h"
#include "engine/TextNumbers.h"
#include "qthistory/DatabaseAddress.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/RecordStore.h"
#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"

namespace kv::test {
namespace {

// A record as the files and the database's CSV both give it: time, group, reading.
using Key = RecordKey;

// The rows of a CSV the database gave, in order, split into fields (no field here is quoted).
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
    // The file is opened in binary mode so CRLF endings reach the loop unchanged and are handled
    // explicitly.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Without this a CRLF file would leave '\r' on the last field, and it would no longer
        // equal "mg/L".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) fields.push_back(field);
        // getline on ',' drops a trailing empty field: "a,b," yields only "a" and "b", and this
        // adds the third, empty one. An empty line yields a row with no fields.
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// Each test gets its own VirtualCli and database, so imports in one test never show up in another.
class StoredRecordsCommands : public ::testing::TestWithParam<TestDatabase> {
protected:
    void SetUp() override {
        // An empty string means no database could be made. For PostgreSQL that is a skip when the
        // server is absent, and a failure with the cluster's log otherwise. GTEST_SKIP in SetUp
        // stops the test body from running.
        database = FreshDatabase(GetParam(), cli.folder);
        if (database.empty()) {
            if (!PostgresCluster::Available()) GTEST_SKIP() << "PostgreSQL is not installed here";
            FAIL() << PostgresCluster::SharedLog();
        }
    }
    // Always asks for --json, so callers search for JSON keys such as "added" in the output.
    CliResult Import(const std::string& file, const std::string& serial = kLoggerSerial) {
        return cli.run(
            {"records", "import", file, "--serial", serial, "--database", database, "--json"});
    }
    // The caller's words come after the serial and the database, so each test only supplies its
    // filters and output flags.
    CliResult Query(std::vector<std::string> words) {
        std::vector<std::string> all{"records", "--serial", kLoggerSerial, "--database", database};
        all.insert(all.end(), words.begin(), words.end());
        return cli.run(all);
    }

    VirtualCli cli;
    std::string database;
};

TEST_P(StoredRecordsCommands, OverlappingImportsTwiceKeepEachRecordOnceAndGiveBackTheFiles) {
    // Two downloads of one logger: the second holds the last half of the first and more.
    cli.folder.write("first.txt", RecordFileText(0, 100));
    cli.folder.write("second.txt", RecordFileText(50, 150));
    const std::string first = cli.folder.name("first.txt");
    const std::string second = cli.folder.name("second.txt");

    // RecordFileText(0, 100) gives 200 records, 100 per group. The second file repeats records
    // 50-99, so it adds only the 100 new ones. Re-importing either file adds 0, and "records"
    // always reports the file's own 200.
    const struct {
        std::string file;
        const char* added;
    } imports[] = {{first, "\"added\": 200"},
                   {first, "\"added\": 0"},
                   {second, "\"added\": 100"},
                   {second, "\"added\": 0"}};
    for (const auto& step : imports) {
        const CliResult r = Import(step.file);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(step.added), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"records\": 200"), std::string::npos) << r.out;
    }

    const CliResult csv = Query({"--csv", cli.folder.name("out.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "Wrote 300 records to " + cli.folder.name("out.csv") + "\n");
    const auto rows = CsvRows(cli.folder.name("out.csv"));
    // One header row plus 300 distinct records: 200 from the first file and 100 new from the
    // second.
    ASSERT_EQ(rows.size(), 301u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "group", "reading", "latitude",
                                                 "longitude", "title", "units"}));
    // The set union drops the 100 keys that both files hold, matching the de-duplication the
    // database should perform.
    std::set<Key> expected = KeysOfFile(first);
    expected.merge(KeysOfFile(second));
    std::set<Key> got;
    std::string previous;
    // previous starts empty, and the empty string sorts before any time. The ISO times sort as
    // plain strings in time order, so the string compare checks oldest-first order.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 7u) << i;
        // Oldest first.
        EXPECT_LE(previous, rows[i][0]) << i;
        previous = rows[i][0];
        got.emplace(rows[i][0], std::stoi(rows[i][1]), std::stod(rows[i][2]));
        EXPECT_EQ(rows[i][6], "mg/L");
    }
    EXPECT_EQ(got, expected);
    // Positions come back with the records that had them.
    EXPECT_EQ(rows[1][0], "2026-03-01T00:00:00");
    // The expected latitude goes through ShortestNumber, so the test matches the CSV's number
    // formatting rather than fixed digits.
    EXPECT_EQ(rows[1][3], ShortestNumber(47 + 12.5 / 60.0));
    EXPECT_EQ(rows[3][3], "");
}

TEST_P(StoredRecordsCommands, AFileOfTwoAppendedDownloadsAddsEachRecordOnce) {
    // The single file holds 400 record lines. The 100 it repeats internally count as
    // alreadyStored, and 300 are added.
    cli.folder.write("appended.txt", RecordFileText(0, 100) + RecordFileText(50, 150));
    const CliResult r = Import(cli.folder.name("appended.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"records\": 400, \"added\": 300, \"alreadyStored\": 100"),
              std::string::npos)
        << r.out;
    const CliResult json = Query({"--json"});
    // The query's JSON puts no space after the colon, unlike the import's output.
    EXPECT_NE(json.out.find("\"records\":300"), std::string::npos) << json.out;
}

TEST_P(StoredRecordsCommands, TheQueryChoosesGroupAndTimeAndSummarisesAsForAFile) {
    // 144 records at ten-minute spacing cover exactly one day for each of the three groups.
    cli.folder.write("d.txt", RecordFileText(0, 144, {1, 2, 3}));  // one day of three groups
    ASSERT_EQ(Import(cli.folder.name("d.txt")).exitCode, 0);

    const struct {
        std::vector<std::string> words;
        int rows;
        const char* firstTime;
    } cases[] = {
        {{"--group", "2"}, 144, "2026-03-01T00:00:00"},
        {{"--since", "2026-03-01T12:00:00"}, 72 * 3, "2026-03-01T12:00:00"},
        {{"--until", "2026-03-01T01:00:00"}, 6 * 3, "2026-03-01T00:00:00"},
        {{"--group", "3", "--since", "2026-03-01T23:00:00", "--until", "2026-03-01"},
         6,
         "2026-03-01T23:00:00"},
        {{"--since", "2026-03-02"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        auto words = c.words;
        // Every case overwrites q.csv, and the row count subtracts the header.
        words.insert(words.end(), {"--csv", cli.folder.name("q.csv")});
        const CliResult r = Query(words);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto rows = CsvRows(cli.folder.name("q.csv"));
        ASSERT_EQ(static_cast<int>(rows.size()) - 1, c.rows) << c.words[0];
        if (c.firstTime != nullptr) {
            EXPECT_EQ(rows[1][0], c.firstTime);
        }
    }

    // Without --json or --csv the query prints the text summary.
    const CliResult summary = Query({"--group", "1"});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    EXPECT_NE(summary.out.find(": 144 records in 1 group, 0 unreadable lines"), std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("group 1 (mg/L): 144 records, 2026-03-01T00:00:00 to "
                               "2026-03-01T23:50:00"),
              std::string::npos)
        << summary.out;
    const CliResult json = Query({"--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // All three groups: 3 × 144 = 432 records.
    EXPECT_NE(json.out.find("\"records\":432"), std::string::npos) << json.out;
}

TEST_P(StoredRecordsCommands, GapsAreTheSpansWithoutRecordsAcrossDownloads) {
    // Records 0-49 and 60-99 in two downloads: ten records of each group are missing between.
    cli.folder.write("a.txt", RecordFileText(0, 50));
    cli.folder.write("b.txt", RecordFileText(60, 100));
    ASSERT_EQ(Import(cli.folder.name("a.txt")).exitCode, 0);
    ASSERT_EQ(Import(cli.folder.name("b.txt")).exitCode, 0);
    const CliResult r = Query({"--gaps"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(": 2 gaps in 2 groups\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("group 1: interval 600 s (median spacing), 1 gap\n"
                         "  gap 2026-03-01T08:10:00 to 2026-03-01T10:00:00 (about 10 records "
                         "missing)\n"),
              std::string::npos)
        << r.out;
    const CliResult json = Query({"--gaps", "--json"});
    EXPECT_NE(json.out.find("{\"group\": 2, \"intervalSeconds\": 600, \"intervalFrom\": "
                            "\"median spacing\", \"gaps\": [{\"from\": \"2026-03-01T08:10:00\", "
                            "\"to\": \"2026-03-01T10:00:00\", \"missing\": 10}]}"),
              std::string::npos)
        << json.out;
}

TEST_P(StoredRecordsCommands, WhatIsNoRecordFileOrNoLoggerIsRefusedAndNothingImported) {
    // Inputs that are not record files (empty, binary, a directory, a device, a missing path) and
    // serial numbers in the wrong form. Every one must fail before anything is written.
    cli.folder.write("empty.txt", "");
    const char elf[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\xff\xfe";
    // Building the string from a pointer and a length keeps the embedded NUL bytes, which the
    // pointer alone would cut off at the first.
    cli.folder.write("binary.bin", std::string(elf, sizeof elf - 1));
    std::filesystem::create_directories(cli.folder.path("folder"));
    cli.folder.write("good.txt", RecordFileText(0, 3));
    const struct {
        std::string file;
        std::string serial;
        const char* says;
    } cases[] = {
        {cli.folder.name("empty.txt"), kLoggerSerial, "holds no record line"},
        {cli.folder.name("binary.bin"), kLoggerSerial, "holds no record line"},
        {cli.folder.name("folder"), kLoggerSerial, "only a regular file can be read"},
        {"/dev/zero", kLoggerSerial, "only a regular file can be read"},
        {cli.folder.name("missing.txt"), kLoggerSerial, "no such file"},
        {cli.folder.name("good.txt"), "29-0000", "is not a logger's serial number"},
        {cli.folder.name("good.txt"), "290000", "is not a logger's serial number"},
        {cli.folder.name("good.txt"), "'; DROP TABLE field_records; --",
         "is not a logger's serial number"},
    };
    // Each case must exit 4. Afterwards the query exits 1, the same code a database without this
    // logger's records gives.
    for (const auto& c : cases) {
        const CliResult r = Import(c.file, c.serial);
        EXPECT_EQ(r.exitCode, 4) << c.file << " " << c.serial;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Matching "othing imported" accepts both "Nothing imported" and "nothing imported".
        EXPECT_NE(r.err.find("othing imported"), std::string::npos) << r.err;
    }
    // Not a record of any of them reached the database.
    EXPECT_EQ(Query({}).exitCode, 1);
}

TEST_P(StoredRecordsCommands, DamagedLinesAreNamedAndTheRestImported) {
    std::string text = RecordFileText(0, 5);
    text.insert(text.find("\r\n") + 2, "0002,01,03/01/26 00:0?:00,mg/L   1.0000\r\n");
    cli.folder.write("damaged.txt", text);
    const CliResult r = Import(cli.folder.name("damaged.txt"));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_NE(r.out.find("\"added\": 10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"unreadableLines\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("records: 1 line of " + cli.folder.name("damaged.txt") +
                         " does not read as records: line 2"),
              std::string::npos)
        << r.err;
}

// EngineName turns each database entry into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, StoredRecordsCommands, ::testing::ValuesIn(BothDatabases()),
                         EngineName);

TEST(StoredRecordsServer, AServerThatCannotBeReachedImportsNothingAndKeepsNoJournal) {
    VirtualCli cli;
    cli.folder.write("d.txt", RecordFileText(0, 3));
    // Nothing listens on port 1.
    const std::string address = "postgresql://kv@127.0.0.1:1/records";
    const CliResult r = cli.run({"records", "import", cli.folder.name("d.txt"), "--serial",
                                 kLoggerSerial, "--database", address});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("refused the connection"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nothing imported."), std::string::npos) << r.err;
    std::string error;
    // The parsed address gives the journal path this import would have used, and its absence shows
    // the failure left no journal behind.
    const auto parsed = ParseDatabaseAddress(address, error);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(std::filesystem::exists(JournalFileFor(*parsed)));
}

TEST(StoredRecordsQuery, AQueryCreatesNothing) {
    VirtualCli cli;
    const std::string missing = cli.folder.name("missing.sqlite");
    // A query on a database file that does not exist must report it and leave no file behind.
    const CliResult r = cli.run({"records", "--serial", kLoggerSerial, "--database", missing});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("does not exist (nothing was created)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A history without records: none of this logger, and no table made for them.
    ASSERT_EQ(cli.run({"download", cli.folder.name("logger.txt")}).exitCode, 0);
    const CliResult none = cli.run({"records", "--serial", kLoggerSerial});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_NE(none.err.find("holds no records of logger 2900000"), std::string::npos) << none.err;
}

TEST(StoredRecordsWrongUse, TheCommandSaysWhatItTakes) {
    VirtualCli cli;
    cli.folder.write("d.txt", RecordFileText(0, 3));
    const std::string file = cli.folder.name("d.txt");
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"records"}, "give a record FILE, or --serial S"},
        {{"records", "import", file}, "import needs the logger's serial number"},
        {{"records", file, "--serial", kLoggerSerial}, "FILE and --serial exclude each other"},
        {{"records", file, "--gaps"}, "--gaps is for the database's records"},
        {{"records", "--serial", kLoggerSerial, "--since", "yesterday"}, "--since is a date"},
        {{"records", "--serial", kLoggerSerial, "--group", "17"}, "--group is a group number"},
        {{"records", "--serial", kLoggerSerial, "--csv", "x.csv", "--gaps"}, "--csv excludes"},
    };
    // Every misuse exits 2 and names what the command expects.
    for (const auto& c : cases) {
        const CliResult r = cli.run(c.words);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kv::test
