#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files/FileUtilities.h"
#include "files/FileWriter.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Nothing but the named file may be left in the folder after a write, committed or not.
size_t EntriesIn(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(FileWriterTest, ReplaceLeavesTheOldFileUntilCommitThenSwapsItWhole) {
    TempFolder dir;
    dir.write("data.txt", "old contents\r");
    FileWriter writer;
    ASSERT_FALSE(writer.open(dir.name("data.txt"), false));
    ASSERT_FALSE(writer.write("new line 1\r"));
    EXPECT_EQ(dir.read("data.txt"), "old contents\r");
    EXPECT_NE(writer.workingPath(), writer.targetPath());
    EXPECT_EQ(writer.workingPath().parent_path(), writer.targetPath().parent_path());
    ASSERT_FALSE(writer.write("new line 2\r"));
    ASSERT_FALSE(writer.commit());
    EXPECT_EQ(dir.read("data.txt"), "new line 1\rnew line 2\r");
    EXPECT_EQ(EntriesIn(dir.path("")), 1u);
}

TEST(FileWriterTest, AnAbandonedWriteLeavesEveryFileAsItWas) {
    struct Case {
        const char* name;
        bool append;
        bool existed;
    } cases[] = {
        {"replace over a file", false, true},
        {"replace, no file", false, false},
        {"append to a file", true, true},
        {"append, no file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        if (c.existed) dir.write("data.txt", "kept\r");
        {
            FileWriter writer;
            ASSERT_FALSE(writer.open(dir.name("data.txt"), c.append));
            ASSERT_FALSE(writer.write("half a li"));
            // Destroyed without commit: a close, a signal, an exception.
        }
        EXPECT_EQ(fs::exists(dir.path("data.txt")), c.existed);
        if (c.existed) {
            EXPECT_EQ(dir.read("data.txt"), "kept\r");
        }
        EXPECT_EQ(EntriesIn(dir.path("")), c.existed ? 1u : 0u);
    }
}

TEST(FileWriterTest, AppendAddsToTheEndAndARetryAfterAbandonNeverDuplicates) {
    TempFolder dir;
    dir.write("data.txt", "00001\r");
    {
        FileWriter writer;
        ASSERT_FALSE(writer.open(dir.name("data.txt"), true));
        ASSERT_FALSE(writer.write("00002\r000"));
        writer.abandon();
    }
    FileWriter retry;
    ASSERT_FALSE(retry.open(dir.name("data.txt"), true));
    ASSERT_FALSE(retry.write("00002\r00003\r"));
    ASSERT_FALSE(retry.commit());
    EXPECT_EQ(dir.read("data.txt"), "00001\r00002\r00003\r");
}

TEST(FileWriterTest, RefusalsKeepTheirFileErrorNumbers) {
    TempFolder dir;
    dir.write("locked.txt", "x");
    fs::permissions(dir.path("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir.path("folder"));
    struct Case {
        std::string name;
        int number;
    } cases[] = {
        {dir.name("locked.txt"), 75},
        {dir.name("folder"), 75},
        {dir.name("missing/data.txt"), 76},
    };
    for (const auto& c : cases) {
        for (const bool append : {false, true}) {
            FileWriter writer;
            const auto error = writer.open(c.name, append);
            ASSERT_TRUE(error.has_value()) << c.name;
            EXPECT_EQ(error->number, c.number) << c.name;
        }
    }
    EXPECT_EQ(dir.read("locked.txt"), "x");
}

TEST(FileWriterTest, ALinkKeepsPointingAtTheReplacedFile) {
    TempFolder dir;
    dir.write("real.txt", "old");
    fs::create_symlink(dir.path("real.txt"), dir.path("link.txt"));
    ASSERT_FALSE(WriteWholeFile(dir.name("link.txt"), "new", false));
    EXPECT_TRUE(fs::is_symlink(dir.path("link.txt")));
    EXPECT_EQ(dir.read("real.txt"), "new");
}

// A run killed outright (SIGKILL, power lost) leaves its hidden temporary file beside the target.
// The next write to that folder removes such files when they are older than this run, and leaves
// everything else: files of a run still writing, and files that only look like ours.
TEST(FileWriterTest, TemporaryFilesOfEarlierRunsGoAtTheNextWrite) {
    TempFolder dir;
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".data.txt.part-a1b2c3", true, true},    // an earlier run's
        {".other.csv.part-000fff", true, true},   // of another target in the same folder
        {".data.txt.part-0", true, true},         // the name taken when no random one was free
        {".data.txt.part-d4e5f6", false, false},  // a run writing now
        {".data.txt.part-a1b2c", true, false},    // five digits
        {".data.txt.part-A1B2C3", true, false},   // we write lower case
        {"data.txt.part-a1b2c3", true, false},    // not hidden
        {".data.txt.partial", true, false},      {"notes.txt", true, false},
    };
    for (const Case& c : cases) {
        dir.write(c.name, "left");
        if (c.old) fs::last_write_time(dir.path(c.name), longAgo);
    }
    dir.write("data.txt", "old");
    ASSERT_FALSE(WriteWholeFile(dir.name("data.txt"), "new", false));
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(dir.path(c.name)), !c.removed) << c.name;
    }
    EXPECT_EQ(dir.read("data.txt"), "new");

    // Appending cleans the folder too.
    dir.write(".data.txt.part-123abc", "left");
    fs::last_write_time(dir.path(".data.txt.part-123abc"), longAgo);
    ASSERT_FALSE(WriteWholeFile(dir.name("data.txt"), "+", true));
    EXPECT_FALSE(fs::exists(dir.path(".data.txt.part-123abc")));
}

TEST(FileWriterTest, OnlyFilesOlderThanTheGivenTimeAreLeftovers) {
    TempFolder dir;
    dir.write(".data.txt.part-abcdef", "left");
    const auto changed = fs::last_write_time(dir.path(".data.txt.part-abcdef"));
    EXPECT_EQ(RemoveLeftoversBeside(dir.path("data.txt"), changed), 0);
    EXPECT_TRUE(fs::exists(dir.path(".data.txt.part-abcdef")));
    EXPECT_EQ(RemoveLeftoversBeside(dir.path("data.txt"), changed + std::chrono::seconds(1)), 1);
    EXPECT_FALSE(fs::exists(dir.path(".data.txt.part-abcdef")));
    // A folder that cannot be listed is no reason to fail.
    EXPECT_EQ(RemoveLeftoversBeside(dir.path("missing/data.txt"), changed), 0);
}

}  // namespace
}  // namespace kv::test
