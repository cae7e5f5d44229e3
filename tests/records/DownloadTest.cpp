/*
 * Tests for record download, driven through the records fixture. DOWNLOAD_Click or StartDownload
 * checks the file name and sends a DLD line. Once the fake logger accepts it, bytes fed by
 * receive() are split into lines at CR. An EOT byte (\x04) ends collection and writes the file.
 * Cancel can save or discard what came so far, and a failed write holds the lines for a later save
 * or a close question. Each test asserts the download's state as it moves from Idle through
 * Requested and Collecting to Saved, Partial, Discarded, Held or Refused.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "records/RecordText.h"
#include "records/RecordsTestUtil.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

using State = RecordDownload::State;

// record() lines end in a CR, but the stored file lines and the window text do not, so expected
// values drop one trailing '\r'; an empty string comes back unchanged.
std::string withoutCr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

class DownloadTest : public RecordsFixture {};

TEST_F(DownloadTest, AcceptedLineStartsCollectingAndSendsDc1) {
    // The state turns Requested at once, but the panel and DownloadActive wait until untilIdle()
    // lets the fake logger accept the "DLD " line.
    engine.records.download.DOWNLOAD_Click();
    EXPECT_EQ(download.state(), State::Requested);
    EXPECT_FALSE(f.frmDLDrunning.visible);  // only once the logger accepts
    untilIdle();
    EXPECT_EQ(logger.lines, (std::vector<std::string>{"DLD "}));
    EXPECT_TRUE(engine.DownloadActive);
    EXPECT_TRUE(f.frmDLDrunning.visible);
    EXPECT_FALSE(f.DOWNLOAD.enabled);
    // After acceptance the port raises an event for each received character (threshold 1), and
    // \x11 (DC1) is the last byte sent.
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 0);
    EXPECT_EQ(port.outputs.back(), "\x11");
    EXPECT_EQ(download.state(), State::Collecting);
    EXPECT_EQ(f.txtfilename.back, kInStep);
}

// A command line during a download would empty the input the records arrive in, and its resend
// would stop the logger's stream with Ctrl-C: it is refused, and no record is lost.
TEST_F(DownloadTest, CommandLinesWaitUntilTheDownloadEnds) {
    startDownload();
    ASSERT_TRUE(engine.DownloadActive);
    // The second record is cut in the middle, so the refused command below also shows that a
    // partial line survives and is completed by the next receive.
    receive("0001,01 02/03/24 09:05:07      12.5\r0001,01 02/03");
    EXPECT_FALSE(engine.xmt.SendCommand("TBW 00:05:00"));
    EXPECT_EQ(dialogs.last().text, "Please wait until the download has finished.");
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    receive("/24 09:05:08      12.6\r\x04");
    EXPECT_FALSE(engine.DownloadActive);
    EXPECT_EQ(download.state(), State::Saved);
    // The same command is accepted once EOT has ended the download.
    EXPECT_TRUE(engine.xmt.SendCommand("TBW 00:05:00"));
}

TEST_F(DownloadTest, EachModeSendsItsLine) {
    struct Case {
        OptionButton* option;
        int group;
        const char* line;
    };
    // A group from 1 to 16 becomes one hex digit, group minus one: 1 gives "DLD 0", 10 gives "DLD
    // 9", 11 gives "DLD A" and 16 gives "DLD F".
    const Case cases[] = {{&f.ALLRECORDS, 1, "DLD "},      {&f.SEQUENTIALLY, 1, "DLD S"},
                          {&f.SELECTEDCURVE, 1, "DLD 0"},  {&f.SELECTEDCURVE, 10, "DLD 9"},
                          {&f.SELECTEDCURVE, 11, "DLD A"}, {&f.SELECTEDCURVE, 16, "DLD F"}};
    for (const auto& c : cases) {
        // Exactly one of the three mode options is set for each case.
        for (auto* o : {&f.ALLRECORDS, &f.SEQUENTIALLY, &f.SELECTEDCURVE}) o->value = o == c.option;
        f.cmbCURVE.listIndex = c.group - 1;
        logger.lines.clear();
        startDownload();
        EXPECT_EQ(logger.lines, (std::vector<std::string>{c.line}));
        receive("\x04");  // an empty download ends at once
        EXPECT_FALSE(engine.DownloadActive);
    }
    // Groups outside 1..16 have no command text.
    EXPECT_EQ(DownloadCommandText(DownloadMode::SelectedGroup, 0), std::nullopt);
    EXPECT_EQ(DownloadCommandText(DownloadMode::SelectedGroup, 17), std::nullopt);
}

TEST_F(DownloadTest, SplitAndJoinedLinesAreStoredOnceAndWrittenAtEot) {
    startDownload();
    const std::string a = record(1), b = record(2), c = record(3);
    // Ten characters with no CR complete no line, so the count stays 0.
    receive(a.substr(0, 10));
    EXPECT_EQ(download.DownloadCount, 0u);
    // The rest of a, all of b and five characters of c complete two lines; c stays pending.
    receive(a.substr(10) + b + c.substr(0, 5));
    EXPECT_EQ(download.DownloadCount, 2u);
    EXPECT_EQ(f.txtDLDwindow.text, withoutCr(b));  // the newest line, without its CR
    // The rest of c completes a third line, and everything after the EOT (record 4 and "tail") is
    // ignored, so the count stops at 3.
    receive(c.substr(5) + "\x04" + record(4) + "tail");
    EXPECT_FALSE(engine.DownloadActive);
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_TRUE(f.DOWNLOAD.enabled);
    ASSERT_EQ(download.DownloadCount, 3u);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Data Download Complete\r3 records "
                                                         "written to " +
                                                         tmp.name("data.txt") + "."}));
    EXPECT_EQ(dialogs.last().title, "Communications Message:");
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(a), withoutCr(b), withoutCr(c)}));
    EXPECT_EQ(download.state(), State::Saved);
}

TEST_F(DownloadTest, ControlCharactersAreDroppedAndEmptyLinesKept) {
    startDownload();
    // The explicit length 15 is the 14 written bytes plus the literal's terminating NUL, which
    // arrives after the EOT. The leading \n, \x01, \x7f, \xe9 and \x00 are dropped. The first \r
    // ends "abz", the second \r ends an empty line that is kept, and "q\r" ends the last line.
    receive(std::string("\nab\x01\x7f\xe9z\r\r\n\x00q\r\x04", 15));
    EXPECT_EQ(tmp.read("data.txt"), "abz\r\n\r\nq\r\n");
}

TEST_F(DownloadTest, SecondShorterDownloadWritesOnlyItsOwnLines) {
    startDownload();
    receive(record(1) + record(2) + record(3) + "\x04");
    dialogs.answers = {Dialogs::Answer::Ok};  // the file has content now
    startDownload();
    receive(record(9) + "\x04");
    // Replace is the default mode, so the second write truncates and only record 9 remains.
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(9))}));
}

TEST_F(DownloadTest, ReplaceTruncatesAndAppendAdds) {
    tmp.write("data.txt", "old line\r\n");
    dialogs.answers = {Dialogs::Answer::Ok, Dialogs::Answer::Ok};
    startDownload();
    receive(record(1) + "\x04");
    // Replace empties the file first, so "old line" is gone.
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(1))}));

    f.OptReplace.value = false;
    f.OptAppend.value = true;
    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    receive(record(2) + "\x04");
    // Append keeps record 1 and adds record 2 after it.
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(1)), withoutCr(record(2))}));
}

TEST_F(DownloadTest, ExistingFileWithContentAsksFirst) {
    tmp.write("data.txt", "x");
    // With no answer queued, the warning gets Cancel: nothing is sent and the file keeps its
    // single "x".
    download.DOWNLOAD_Click();  // the cautious answer: Cancel
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "You are about to write to an existing file.\rPlease be sure of the filename.");
    EXPECT_EQ(dialogs.last().title, "File Warning!");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::OkCancel);
    EXPECT_FALSE(engine.xmt.busy());
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_EQ(tmp.read("data.txt"), "x");

    // Asked with Append as well.
    f.OptAppend.value = true;
    f.OptReplace.value = false;
    download.DOWNLOAD_Click();
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(DownloadTest, EmptyExistingFileDrawsNoWarning) {
    // A file that exists but is empty is written without a warning.
    tmp.write("data.txt", "");
    startDownload();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DownloadTest, RefusedNamesAndUnwritableFilesSendNothing) {
    struct Case {
        std::string name;
        const char* text;
        const char* title;
    };
    // A directory named like a text file has an extension but cannot be opened for writing, which
    // gives error 75.
    fs::create_directory(tmp.path("folder.txt"));
    const Case cases[] = {
        {"a.t", "A Filename is Required\rPlease check Filenmae.", "Filename Error:"},
        {tmp.name("data"), "An extension is required.\rPlease check filename.", "File Error:"},
        {tmp.name("none/data.txt"),
         "Filepath not found.\rPlease verify that path exists and/or user has rights to that "
         "path.\rAlso be sure that file is not currently open in another application.\r"
         "Another consideration: You can't write or append to 'Read Only' files.",
         "File Error 76 d"},
        {tmp.name("folder.txt"),
         "Path/File Access Error.\rPlease be sure you have rights to this path/file,\r"
         "and that the file is not marked as 'Read Only'.",
         "File Error 75 d"},
    };
    // Each name is refused before anything is sent. The filename box keeps its kWhite background
    // instead of turning kInStep.
    for (const auto& c : cases) {
        f.txtfilename.text = c.name;
        f.txtfilename.back = kWhite;
        download.DOWNLOAD_Click();
        EXPECT_EQ(dialogs.last().text, c.text) << c.name;
        EXPECT_EQ(dialogs.last().title, c.title) << c.name;
        EXPECT_EQ(f.txtfilename.back, kWhite) << c.name;
        EXPECT_FALSE(engine.xmt.busy()) << c.name;
    }
    EXPECT_TRUE(logger.lines.empty());
}

// The window started with --demo: "DOWNLOAD" is refused, the logger receives nothing and no
// file is made.
TEST(DownloadDemoTest, DemoModeSendsNothing) {
    VirtualLoggerRig rig;
    TempFolder tmp;
    // A separate rig is used here because this test starts the window in demo mode. The rig runs
    // 500 units of virtual time, and the dialogs are cleared so that only the refusal is counted.
    rig.startUpInDemoMode();
    rig.run(500);
    rig.engine.form.txtfilename.text = tmp.name("data.txt");
    rig.dialogs.shown.clear();
    rig.engine.records.download.DOWNLOAD_Click();
    rig.run(500);
    EXPECT_EQ(rig.dialogs.texts(), (std::vector<std::string>{"Not available in DEMO MODE"}));
    EXPECT_EQ(rig.dialogs.last().title, "");
    EXPECT_TRUE(rig.logger.receivedLines().empty());
    EXPECT_FALSE(fs::exists(tmp.path("data.txt")));
}

TEST_F(DownloadTest, MoreThanTenThousandLinesAreAllKept) {
    startDownload();
    std::vector<std::string> expected;
    std::string chunk;
    // 12000 records are fed in chunks of 100 lines, 120 receive calls in all. Every line reaches
    // the file, past a count of ten thousand.
    for (int i = 1; i <= 12000; ++i) {
        chunk += record(i);
        expected.push_back(withoutCr(record(i)));
        if (i % 100 == 0) {
            receive(chunk);
            chunk.clear();
        }
    }
    receive("\x04");
    EXPECT_EQ(download.DownloadCount, 12000u);
    EXPECT_EQ(tmp.read("data.txt"), fileOf(expected));
}

TEST_F(DownloadTest, CancelAnsweredNoWritesNothingAndClosesThePanel) {
    startDownload();
    receive(record(1) + record(2));
    // No to the save question discards the lines.
    dialogs.answers = {Dialogs::Answer::No};
    download.butDLDcancel_Click();
    EXPECT_EQ(dialogs.last().text,
              "Would you like the currently collected\rrecords written to "
              "the file?");
    EXPECT_EQ(dialogs.last().title, "Save Records?");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::YesNo);
    // \x03 (Ctrl-C) is written to the port to stop the logger's stream.
    EXPECT_NE(port.written.find('\x03'), std::string::npos);
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_FALSE(engine.DownloadActive);
    EXPECT_EQ(tmp.read("data.txt"), "");  // only the writability test's empty file
    EXPECT_EQ(download.state(), State::Discarded);
    // The state is Discarded, so a record that arrives late is not counted and the count stays 2.
    receive(record(3));  // late lines are not stored
    EXPECT_EQ(download.DownloadCount, 2u);
}

TEST_F(DownloadTest, CancelAnsweredYesSavesTheLinesReceived) {
    startDownload();
    // The first 8 characters of record 3 have no CR yet, so only 2 records are saved.
    receive(record(1) + record(2) + record(3).substr(0, 8));
    dialogs.answers = {Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    EXPECT_EQ(dialogs.texts().back(),
              "Partial Data Download Saved\r2 records written to " + tmp.name("data.txt") + ".");
    EXPECT_EQ(dialogs.last().title, "Communications Message:");
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(1)), withoutCr(record(2))}));
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_EQ(download.state(), State::Partial);
}

// The USB stick is pulled during the download: the cancel's save fails, the panel and the lines
// stay, and once the stick is back "CANCEL" writes the same file.
TEST_F(DownloadTest, CancelWriteFailureKeepsPanelAndLinesForAnotherTry) {
    fs::create_directory(tmp.path("usb"));
    f.txtfilename.text = tmp.name("usb/data.txt");
    startDownload();
    receive(record(1) + record(2));
    // Removing the folder makes the save fail with error 76 "a". DownloadActive stays true and the
    // filename stays locked, so a second cancel can retry.
    fs::remove_all(tmp.path("usb"));
    dialogs.answers = {Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    EXPECT_EQ(dialogs.last().text, "Path not found");
    EXPECT_EQ(dialogs.last().title, "File Error 76 a");
    EXPECT_TRUE(f.frmDLDrunning.visible);
    EXPECT_TRUE(engine.DownloadActive);
    EXPECT_TRUE(f.txtfilename.locked);

    // Once the folder exists again, the same cancel and Yes write the two lines.
    fs::create_directory(tmp.path("usb"));
    dialogs.answers = {Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    EXPECT_EQ(dialogs.last().text, "Partial Data Download Saved\r2 records written to " +
                                       tmp.name("usb/data.txt") + ".");
    EXPECT_EQ(tmp.read("usb/data.txt"), fileOf({withoutCr(record(1)), withoutCr(record(2))}));
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_FALSE(f.txtfilename.locked);
}

TEST_F(DownloadTest, EotWhileTheCancelQuestionIsOpenWritesOnce) {
    f.OptAppend.value = true;
    f.OptReplace.value = false;
    startDownload();
    receive(record(1));
    // The EOT arrives while the "Save Records?" question is open, so the end of the stream and the
    // cancel both try to save the same lines.
    dialogs.whileOpen = [this](const FakeDialogs::Shown& box) {
        if (box.title == "Save Records?") receive(record(2) + "\x04");
    };
    dialogs.answers = {Dialogs::Answer::Ok, Dialogs::Answer::Yes};
    download.butDLDcancel_Click();
    // In Append mode a second write would repeat the lines; the file holds each line once.
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(1)), withoutCr(record(2))}));
    EXPECT_FALSE(f.frmDLDrunning.visible);
}

TEST_F(DownloadTest, UnwritableFileAtEotKeepsTheLinesUntilWritten) {
    fs::create_directory(tmp.path("usb"));
    f.txtfilename.text = tmp.name("usb/data.txt");
    startDownload();
    receive(record(1) + record(2));
    // The folder disappears while the logger streams.
    fs::remove_all(tmp.path("usb"));
    receive("\x04");
    // Three dialogs appear in order: the completion message, error 76 "c" from the failed write,
    // and the message that the lines are kept.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].text, "Data Download Complete");
    EXPECT_EQ(dialogs.shown[1].text, "Path not found");
    EXPECT_EQ(dialogs.shown[1].title, "File Error 76 c");
    EXPECT_EQ(dialogs.shown[2].text,
              "The 2 downloaded records are kept.\rCorrect the file name, or the cause of the "
              "error, and press\r\"SAVE Downloaded Records\".");
    EXPECT_FALSE(f.frmDLDrunning.visible);
    EXPECT_TRUE(f.butDLDsave.visible);
    EXPECT_EQ(f.lblDLDheld.caption, "2 downloaded records are not yet written to a file.");
    EXPECT_EQ(download.state(), State::Held);
    EXPECT_TRUE(download.holdsUnsavedLines());

    // Saving again to the same place fails the same way and keeps them.
    download.butDLDsave_Click();
    EXPECT_EQ(dialogs.last().title, "File Error 76 d");
    EXPECT_TRUE(download.holdsUnsavedLines());

    // A new download asks before the held lines go; No keeps them and sends nothing.
    f.txtfilename.text = tmp.name("data.txt");
    dialogs.answers = {Dialogs::Answer::No};
    // A new download while lines are held asks first. No keeps them, and nothing is sent.
    download.DOWNLOAD_Click();
    EXPECT_EQ(dialogs.last().text,
              "The 2 records of the last download have not been written to a file.\r"
              "Discard them and start a new download?");
    EXPECT_EQ(dialogs.last().title, "File Warning!");
    EXPECT_FALSE(engine.xmt.busy());

    // The cause fixed: the same name works.
    fs::create_directory(tmp.path("usb"));
    f.txtfilename.text = tmp.name("usb/data.txt");
    // Once the folder is back, the save writes the held lines, hides the save button and ends in
    // Saved.
    download.butDLDsave_Click();
    EXPECT_EQ(dialogs.last().text, "Downloaded Records Saved");
    EXPECT_EQ(tmp.read("usb/data.txt"), fileOf({withoutCr(record(1)), withoutCr(record(2))}));
    EXPECT_FALSE(f.butDLDsave.visible);
    EXPECT_EQ(download.state(), State::Saved);
}

TEST_F(DownloadTest, ClosingAsksWhileReceivedLinesAreNotInAFile) {
    // With nothing received, closing is allowed without a question.
    EXPECT_TRUE(download.ConfirmClose());
    EXPECT_TRUE(dialogs.shown.empty());
    fs::create_directory(tmp.path("usb"));
    f.txtfilename.text = tmp.name("usb/data.txt");
    startDownload();
    receive(record(1) + record(2));
    // With no answer queued, the close question gets No and closing is refused.
    EXPECT_FALSE(download.ConfirmClose());  // the cautious answer: No
    EXPECT_EQ(dialogs.last().text,
              "The 2 downloaded records have not been written to a file.\rClose the program and "
              "lose them?");
    EXPECT_EQ(dialogs.last().title, "File Warning!");
    fs::remove_all(tmp.path("usb"));
    // The folder is gone, so the write at EOT fails and the lines become held. Yes then allows the
    // close.
    receive("\x04");
    ASSERT_TRUE(download.holdsUnsavedLines());
    dialogs.answers = {Dialogs::Answer::Yes};
    EXPECT_TRUE(download.ConfirmClose());
}

TEST_F(DownloadTest, HeldLinesMayBeDiscardedForANewDownload) {
    fs::create_directory(tmp.path("usb"));
    f.txtfilename.text = tmp.name("usb/data.txt");
    startDownload();
    receive(record(1));
    fs::remove_all(tmp.path("usb"));
    receive("\x04");
    ASSERT_EQ(dialogs.shown[1].title, "File Error 76 c");
    f.txtfilename.text = tmp.name("new.txt");
    // Yes drops the held lines, and the new download writes only its own record to new.txt.
    dialogs.answers = {Dialogs::Answer::Yes};
    startDownload();
    EXPECT_FALSE(download.holdsUnsavedLines());
    receive(record(5) + "\x04");
    EXPECT_EQ(tmp.read("new.txt"), fileOf({withoutCr(record(5))}));
}

TEST_F(DownloadTest, EotInsideALineKeepsWhatCameBeforeIt) {
    startDownload();
    // An EOT in the middle of a line keeps the text before it. "0002,01,05/2" and "1/03" join into
    // one last line, and "rest\r" after the EOT is ignored.
    receive(record(1) + "0002,01,05/2");
    receive("1/03\x04rest\r");
    EXPECT_EQ(tmp.read("data.txt"), fileOf({withoutCr(record(1)), "0002,01,05/21/03"}));

    dialogs.answers = {Dialogs::Answer::Ok};
    startDownload();
    // A line without a CR that spans two receives still joins into "abcde" before the EOT.
    receive("abc");
    receive("de\x04");
    EXPECT_EQ(tmp.read("data.txt"), fileOf({"abcde"}));
}

TEST_F(DownloadTest, ProgressShowsLinesRateAndElapsedTime) {
    startDownload();
    // With no lines yet, the rate shows "--" and the elapsed time reads 0:00.
    EXPECT_EQ(f.lblDLDprogress.caption,
              "0 lines received    -- records per second    0:00 elapsed");
    for (int i = 1; i <= 16; ++i) receive(record(i));
    // 17 lines over 2 seconds gives 8.5 records per second.
    clock.steadyNow += std::chrono::milliseconds(2000);
    receive(record(17));
    EXPECT_EQ(f.lblDLDprogress.caption,
              "17 lines received    8.5 records per second    0:02 elapsed");
    // The total is now 65 seconds, shown as 1:05, and 17 / 65 ≈ 0.26 rounds to 0.3.
    clock.steadyNow += std::chrono::milliseconds(63000);
    tick1();  // the elapsed time moves on without lines
    EXPECT_EQ(f.lblDLDprogress.caption,
              "17 lines received    0.3 records per second    1:05 elapsed");
}

TEST_F(DownloadTest, CommandLineEntryPointDrivesTheSameDownload) {
    EXPECT_EQ(download.state(), State::Idle);
    // StartDownload sets the name, mode and group directly, skipping the form. Group 11 maps to
    // "DLD A", as in the click path.
    ASSERT_TRUE(
        download.StartDownload(tmp.name("cli.txt"), DownloadMode::SelectedGroup, 11, false));
    EXPECT_EQ(download.state(), State::Requested);
    untilIdle();
    EXPECT_EQ(logger.lines, (std::vector<std::string>{"DLD A"}));
    EXPECT_EQ(download.state(), State::Collecting);
    receive(record(1, 11) + "\x04");
    EXPECT_EQ(download.state(), State::Saved);
    EXPECT_EQ(tmp.read("cli.txt"), fileOf({withoutCr(record(1, 11))}));

    // A name like "x" and group 17 are refused before any send.
    EXPECT_FALSE(download.StartDownload("x", DownloadMode::AllAsStored, 1, false));
    EXPECT_FALSE(download.StartDownload(tmp.name("a.txt"), DownloadMode::SelectedGroup, 17, true));
}

TEST_F(DownloadTest, ALineTheLoggerNeverAcceptsEndsRefused) {
    // The logger echoes the line but never answers with '*', so it never accepts.
    logger.afterLine = [](const std::string&) { return std::string(); };  // echo, no '*'
    download.DOWNLOAD_Click();
    // tick2 runs up to 5000 times, until the transmitter gives up. The download then ends Refused
    // and not active.
    for (int i = 0; i < 5000 && engine.xmt.busy(); ++i) tick2();
    EXPECT_FALSE(engine.DownloadActive);
    EXPECT_EQ(download.state(), State::Refused);
}

}  // namespace
}  // namespace kv::test
