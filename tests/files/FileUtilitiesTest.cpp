/*
 * Tests the file helpers the program uses to check file names, report file states and errors in
 * message boxes, write files and browse for them. Each test builds its files in a TempFolder and,
 * where messages matter, reads them back from a FakeDialogs that records every box shown.
 * FileStatus's codes (1 content, 0 empty, -1 not usable) come back in ReportFileStatus and
 * BrowseForFile. The errno-to-number mapping feeds the numbers that ReportFileError and
 * FileErrorTitle turn into texts and titles.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files/FileUtilities.h"
#include "support/FakeDialogs.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder and a recorder of shown boxes.
class FileUtilitiesTest : public ::testing::Test {
protected:
    TempFolder tmp;
    FakeDialogs dialogs;
};

// A folder counts as missing even when its name ends in .txt, and an empty name is missing too.
TEST_F(FileUtilitiesTest, FileStatusTellsContentEmptyAndMissing) {
    tmp.write("full.txt", "x");
    tmp.write("empty.txt", "");
    fs::create_directory(tmp.path("folder.txt"));
    EXPECT_EQ(FileStatus(tmp.name("full.txt")), 1);
    EXPECT_EQ(FileStatus(tmp.name("empty.txt")), 0);
    EXPECT_EQ(FileStatus(tmp.name("missing.txt")), -1);
    EXPECT_EQ(FileStatus(tmp.name("nofolder/x.txt")), -1);
    EXPECT_EQ(FileStatus(tmp.name("folder.txt")), -1);
    EXPECT_EQ(FileStatus(""), -1);
}

// Same codes as FileStatus; the box texts come with an empty title, and a file with content shows
// no box.
TEST_F(FileUtilitiesTest, ReportFileStatusShowsUntitledMessages) {
    tmp.write("full.txt", "x");
    tmp.write("empty.txt", "");
    EXPECT_EQ(ReportFileStatus(dialogs, tmp.name("full.txt")), 1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ReportFileStatus(dialogs, tmp.name("empty.txt")), 0);
    EXPECT_EQ(ReportFileStatus(dialogs, tmp.name("missing.txt")), -1);
    ASSERT_EQ(dialogs.texts(), (std::vector<std::string>{"FILE IS EMPTY", "FILE NOT FOUND"}));
    EXPECT_EQ(dialogs.shown[0].title, "");
    EXPECT_EQ(dialogs.shown[1].title, "");
}

// Unlike FileStatus, an empty file exists; a folder still does not.
TEST_F(FileUtilitiesTest, FileExistsLooksAtFilesOnlyNotLength) {
    tmp.write("empty.txt", "");
    fs::create_directory(tmp.path("folder"));
    EXPECT_TRUE(FileExists(tmp.name("empty.txt")));
    EXPECT_FALSE(FileExists(tmp.name("folder")));
    EXPECT_FALSE(FileExists(tmp.name("missing.txt")));
    EXPECT_FALSE(FileExists(""));
}

// A name with non-ASCII UTF-8 bytes goes through the writability test, the write and both status
// checks.
TEST_F(FileUtilitiesTest, NamesOutsideAsciiWork) {
    const std::string name = tmp.name("Messstelle-\xC3\xBC.txt");
    EXPECT_FALSE(TestWritable(name).has_value());
    EXPECT_FALSE(WriteWholeFile(name, "abc", false).has_value());
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(FileStatus(name), 1);
}

struct NameCase {
    const char* name;
    // An empty text marks a name that passes; otherwise text and title are the expected box.
    const char* text;  // empty: passes
    const char* title;
};

// For data files ".txt" passes while "a.t" is refused as a missing name; names with no extension
// or with "text" get the extension message.
TEST(NameRules, DataFile) {
    const NameCase cases[] = {
        {"", "A Filename is Required\rPlease check Filenmae.", "Filename Error:"},
        {"a.t", "A Filename is Required\rPlease check Filenmae.", "Filename Error:"},
        {"abcd", "An extension is required.\rPlease check filename.", "File Error:"},
        {"notes.text", "An extension is required.\rPlease check filename.", "File Error:"},
        {".txt", "", ""},
        {"c:\\data\\KVdata434.txt", "", ""},
        {"/home/me/river.dat", "", ""},
    };
    for (const auto& c : cases) {
        const auto failure = CheckDataFileName(c.name);
        // Passing names must give no failure at all.
        if (*c.text == '\0') {
            EXPECT_FALSE(failure.has_value()) << c.name;
            continue;
        }
        // ASSERT ends the test here, so failure is never dereferenced when it is empty.
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->text, c.text) << c.name;
        EXPECT_EQ(failure->title, c.title) << c.name;
    }
}

// Settings names are stricter than data names: ".txt" is refused as nameless, the extension check
// ignores case, and any extension other than txt gets its own message.
TEST(NameRules, SettingsFile) {
    const NameCase cases[] = {
        {".txt", "A Filename is required.\rPlease check Filename", "Filename Error:"},
        {"x.txt", "", ""},
        {"x.TXT", "", ""},
        {"notes.text", "An extension is required.\rPlease check filename.", "Filename Error:"},
        {"notes.doc", "Only text files (.txt) are allowed.\rPlease check Filename",
         "Filename Error:"},
    };
    for (const auto& c : cases) {
        const auto failure = CheckSettingsFileName(c.name);
        if (*c.text == '\0') {
            EXPECT_FALSE(failure.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->text, c.text) << c.name;
        EXPECT_EQ(failure->title, c.title) << c.name;
    }
}

TEST(NameRules, FirmwareImage) {
    // Neither a dot nor upper case is needed for a name to pass.
    for (const char* good : {"kv316.hex", "/opt/images/KV400.HEX", "KV316_HEX", "kV1234hex"}) {
        EXPECT_FALSE(CheckFirmwareFileName(good).has_value()) << good;
    }
    // Every refused name gets the same text and title, whatever the reason.
    for (const char* bad : {"KV1234.HEX", "KV316.BIN", "316.hex", "", "AB316.hex"}) {
        const auto failure = CheckFirmwareFileName(bad);
        ASSERT_TRUE(failure.has_value()) << bad;
        EXPECT_EQ(failure->text,
                  "Error. The filename should start with a 'KV' and end with a '.HEX'.");
        EXPECT_EQ(failure->title, "File Error:");
    }
}

// Missing paths map to 76 and refused access (including a folder or a read-only file system) to
// 75; a full disk gets a third number, and unmapped errors such as EXDEV still carry a text.
TEST(FileErrors, PlatformErrorsMapToTheNumbersTheMessagesUse) {
    EXPECT_EQ(FileErrorFromErrno(ENOENT).number, 76);
    EXPECT_EQ(FileErrorFromErrno(ENOTDIR).number, 76);
    EXPECT_EQ(FileErrorFromErrno(EACCES).number, 75);
    EXPECT_EQ(FileErrorFromErrno(EPERM).number, 75);
    EXPECT_EQ(FileErrorFromErrno(EISDIR).number, 75);
    EXPECT_EQ(FileErrorFromErrno(EROFS).number, 75);
    const FileError full = FileErrorFromErrno(ENOSPC);
    EXPECT_NE(full.number, 75);
    EXPECT_NE(full.number, 76);
    EXPECT_FALSE(full.text.empty());
    EXPECT_FALSE(FileErrorFromErrno(EXDEV).text.empty());
}

// The title is "File Error", the number, then a letter for the place: a after a cancelled records
// download, b on opening settings, c at the end of records, d in the writability test.
TEST(FileErrors, TitlesCarryNumberAndPlace) {
    EXPECT_EQ(FileErrorTitle(76, FilePlace::WritabilityTest), "File Error 76 d");
    EXPECT_EQ(FileErrorTitle(75, FilePlace::RecordsAfterCancel), "File Error 75 a");
    EXPECT_EQ(FileErrorTitle(61, FilePlace::SettingsOpen), "File Error 61 b");
    EXPECT_EQ(FileErrorTitle(57, FilePlace::RecordsAtEnd), "File Error 57 c");
}

// The test writes nothing: a download that fails later (a full disk) or is answered No must not
// leave an empty file where there was none, and an existing file keeps its content.
TEST_F(FileUtilitiesTest, WritabilityTestLeavesTheFolderAsItWas) {
    const std::string name = tmp.name("new.txt");
    // A name that did not exist still does not after the test.
    EXPECT_FALSE(TestWritable(name).has_value());
    EXPECT_EQ(FileStatus(name), -1);
    tmp.write("empty.txt", "");
    EXPECT_FALSE(TestWritable(tmp.name("empty.txt")).has_value());
    // An empty file stays empty rather than gaining content.
    EXPECT_EQ(FileStatus(tmp.name("empty.txt")), 0);
    tmp.write("old.txt", "keep");
    EXPECT_FALSE(TestWritable(tmp.name("old.txt")).has_value());
    EXPECT_EQ(tmp.read("old.txt"), "keep");
}

TEST_F(FileUtilitiesTest, PartialNamesSitBesideTheFileAndAreNumberedWhenTaken) {
    // ".partial" goes before the last extension, which becomes .txt, so "site.4.dat" gives
    // "site.4.partial.txt".
    EXPECT_EQ(FreePartialName(tmp.name("records.txt")), tmp.name("records.partial.txt"));
    EXPECT_EQ(FreePartialName(tmp.name("site.4.dat")), tmp.name("site.4.partial.txt"));
    tmp.write("records.partial.txt", "earlier");
    // Taken names are numbered from -2 upward, skipping each that exists.
    EXPECT_EQ(FreePartialName(tmp.name("records.txt")), tmp.name("records.partial-2.txt"));
    tmp.write("records.partial-2.txt", "earlier");
    EXPECT_EQ(FreePartialName(tmp.name("records.txt")), tmp.name("records.partial-3.txt"));
    fs::create_directory(tmp.path("elsewhere"));
    // The optional second argument puts the name in another folder.
    EXPECT_EQ(FreePartialName(tmp.name("records.txt"), tmp.path("elsewhere")),
              tmp.name("elsewhere/records.partial.txt"));
}

TEST_F(FileUtilitiesTest, WritabilityFailuresAndTheirMessages) {
    // A missing folder gives 76, a read-only file and a folder given as a file give 75, and the
    // read-only file keeps its content.
    const auto missing = TestWritable(tmp.name("no/such/folder/x.txt"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->number, 76);

    tmp.write("ro.txt", "old");
    fs::permissions(tmp.path("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
    const auto readOnly = TestWritable(tmp.name("ro.txt"));
    ASSERT_TRUE(readOnly.has_value());
    EXPECT_EQ(readOnly->number, 75);
    EXPECT_EQ(tmp.read("ro.txt"), "old");

    fs::create_directory(tmp.path("folder.txt"));
    const auto folder = TestWritable(tmp.name("folder.txt"));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->number, 75);

    // The text for 75 depends on the place: the writability test shows the long advice and
    // RecordsAtEnd a short one; a number the reporter has no text for (61) shows the error's own
    // text.
    ReportFileError(dialogs, *missing, FilePlace::WritabilityTest);
    ReportFileError(dialogs, *readOnly, FilePlace::WritabilityTest);
    ReportFileError(dialogs, *readOnly, FilePlace::RecordsAtEnd);
    ReportFileError(dialogs, FileError{61, "Disk full"}, FilePlace::WritabilityTest);
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Filepath not found.\rPlease verify that path exists and/or user has rights to that "
              "path.\rAlso be sure that file is not currently open in another application.\r"
              "Another consideration: You can't write or append to 'Read Only' files.");
    EXPECT_EQ(dialogs.shown[0].title, "File Error 76 d");
    EXPECT_EQ(dialogs.shown[1].text,
              "Path/File Access Error.\rPlease be sure you have rights to this path/file,\r"
              "and that the file is not marked as 'Read Only'.");
    EXPECT_EQ(dialogs.shown[1].title, "File Error 75 d");
    EXPECT_EQ(dialogs.shown[2].text, "Path/File access error");
    EXPECT_EQ(dialogs.shown[2].title, "File Error 75 c");
    EXPECT_EQ(dialogs.shown[3].text, "Disk full");
    EXPECT_EQ(dialogs.shown[3].title, "File Error 61 d");
}

TEST_F(FileUtilitiesTest, WriteWholeFileReplacesOrAppends) {
    const std::string name = tmp.name("f.txt");
    // The flag appends; false replaces the whole content.
    ASSERT_FALSE(WriteWholeFile(name, "one\r\n", false).has_value());
    ASSERT_FALSE(WriteWholeFile(name, "two\r\n", true).has_value());
    EXPECT_EQ(tmp.read("f.txt"), "one\r\ntwo\r\n");
    ASSERT_FALSE(WriteWholeFile(name, "three\r\n", false).has_value());
    EXPECT_EQ(tmp.read("f.txt"), "three\r\n");
    // Writing into a missing folder fails with 76, as the writability test does.
    const auto error = WriteWholeFile(tmp.name("none/f.txt"), "x", false);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 76);
}

// An open dialog that throws, to reach BrowseForFile's dialogFailed result.
class ThrowingDialogs : public FakeDialogs {
public:
    std::optional<std::string> openFile(const std::string&, const std::string&,
                                        const std::string&) override {
        throw std::runtime_error("no dialog");
    }
};

// Keeps the arguments of the last open dialog, then answers with FakeDialogs' queued files in
// turn.
class RecordingDialogs : public FakeDialogs {
public:
    std::string title, initial, filter;
    std::optional<std::string> openFile(const std::string& t, const std::string& i,
                                        const std::string& f) override {
        title = t;
        initial = i;
        filter = f;
        return FakeDialogs::openFile(t, i, f);
    }
};

TEST_F(FileUtilitiesTest, BrowseReturnsOnlyFilesWithContent) {
    tmp.write("full.txt", "x");
    tmp.write("empty.txt", "");
    RecordingDialogs d;
    // Answered in order: a file with content, an empty file, a missing file, then a cancel.
    d.files = {tmp.name("full.txt"), tmp.name("empty.txt"), tmp.name("gone.txt"), std::nullopt};

    const BrowseResult full = BrowseForFile(d, "start.txt", "Text files (*.txt)|*.txt|");
    EXPECT_EQ(full.name, tmp.name("full.txt"));
    EXPECT_EQ(d.title, "Choose File");
    EXPECT_EQ(d.initial, "start.txt");
    EXPECT_EQ(d.filter, "Text files (*.txt)|*.txt|");
    EXPECT_TRUE(d.shown.empty());

    // An empty file yields no name, but chosen still holds what the dialog returned.
    const BrowseResult empty = BrowseForFile(d, "", "Hex files (*.hex)|*.hex|");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.chosen, tmp.name("empty.txt"));
    // The missing file yields no name and shows "FILE NOT FOUND".
    EXPECT_EQ(BrowseForFile(d, "", "").name, "");
    EXPECT_EQ(d.texts(), (std::vector<std::string>{"FILE IS EMPTY", "FILE NOT FOUND"}));

    const BrowseResult cancelled = BrowseForFile(d, "", "");
    EXPECT_EQ(cancelled.chosen, "");
    EXPECT_FALSE(cancelled.dialogFailed);
    // The cancel adds nothing to the two boxes shown for the empty and the missing file.
    EXPECT_EQ(d.shown.size(), 2u);  // cancelling shows nothing

    ThrowingDialogs broken;
    // The exception ends in dialogFailed with an empty name.
    const BrowseResult failed = BrowseForFile(broken, "x.txt", "");
    EXPECT_TRUE(failed.dialogFailed);
    EXPECT_EQ(failed.name, "");
}

}  // namespace
}  // namespace kv::test
