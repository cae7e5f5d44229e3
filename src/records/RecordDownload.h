#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileUtilities.h"
#include "files/FileWriter.h"
#include "records/DownloadReads.h"
#include "records/LineList.h"
#include "records/RecordText.h"

namespace kv {

class Engine;

// The record download: one DLD line, DC1 once the logger has accepted it, then every line the
// logger streams until EOT, written to the data file as it arrives.
//
// The file's name and Replace or Append are fixed when "DOWNLOAD" is pressed. Lines stream into
// a FileWriter (a temporary file renamed over the data file at the end, or an append cut back on
// failure), so that the file is whole or as it was. A copy of the file's text is kept as well
// until it is written, because a failed write takes back what it had written: received lines
// are never dropped, and lines that could not be written stay held until they are written or
// the user discards them.
//
// A download cut short (the line lost, the command line's time limit or a signal) never
// replaces a file that has content: its lines go to a partial file beside it, which the message
// names. The user's own "CANCEL" answered Yes still writes the file, after the question has said
// that it will be replaced.
//
// "Read twice and compare" reads the records twice (DownloadReads), and a third time where the
// two reads differ; the file is written once, from the settled lines.
class RecordDownload {
public:
    // Where a download stands, for front ends that wait on it (the command line).
    enum class State {
        Idle,        // nothing requested yet
        Requested,   // the DLD line is in flight
        Refused,     // the logger never accepted the DLD line
        Collecting,  // lines arriving (or, comparing reads, the next read's DLD line in flight)
        Saved,       // written to the file at EOT
        Partial,     // cut short (cancel, link lost, too many lines), what arrived is written
        Held,        // received, but the file could not be written: the lines are kept
        Discarded,   // cancelled without saving
    };

    // More lines than this are no logger's download (its records are numbered with four
    // digits): the download is stopped and what arrived is written.
    static constexpr std::size_t kMostLines = 1'000'000;

    explicit RecordDownload(Engine& engine) : e_(engine) {}

    // "DOWNLOAD Keldervox's Records" pressed.
    void DOWNLOAD_Click();
    // The dispatcher's follow-up to an accepted "DLD " line.
    void BeginDownload();
    // One receive event in text mode: its text and the lines the splitter completed in it.
    void OnReceived(std::string_view text, const std::vector<std::string>& lines);
    // EOT received.
    void EndDownload();
    // "CANCEL" on the "Downloading..." panel.
    void butDLDcancel_Click();
    // "SAVE Downloaded Records": writes held lines to the name now in the file name box.
    void butDLDsave_Click();

    // The logger's CTS dropped: what arrived is kept, and the user told where.
    void LinkLost();
    // Ends a running download without asking: stops the logger's stream with Ctrl-C and keeps
    // what arrived (the command line's time limit and signals). Then state() is Partial, or Held
    // when no file could be written.
    void StopAndSave();
    // Writes held lines to another file, whole or not at all (the command line's fallback when
    // the data file cannot be written).
    std::optional<FileError> WriteHeldTo(const std::string& name);
    // Held lines written to a partial file beside the data file (FreePartialName), else in the
    // temporary folder: where they went, or nothing when neither could be written.
    std::optional<std::string> WriteHeldBesideOrInTemporaryFolder();

    // Refreshes the progress line (lines, records per second, time elapsed); the main tick calls
    // it so that the elapsed time moves on also while no line arrives.
    void ShowProgress();
    // The main tick: the progress, the name box given back when the logger refused the DLD line,
    // and the end of a compared download whose next read the logger did not take.
    void Tick();

    // The command line's entry point: fills in the tab as a user would (file name, Replace or
    // Append, the mode and its group, "Read twice and compare") and presses "DOWNLOAD". True when
    // the DLD line was queued; then state() tells how it went.
    bool StartDownload(const std::string& fileName, DownloadMode mode, int group, bool append,
                       bool verify = false);
    State state() const;

    // True while received lines are held that have not been written to a file.
    bool holdsUnsavedLines() const { return held_; }
    // The window offers "SAVE Downloaded Records" for lines it could not write; the command line
    // has no such button and says itself where the lines went.
    bool offersSaveButton = true;
    // Called once a download's file is written and recorded in the history (complete, cut, or
    // held lines saved later), before the download's end is shown: a front end that keeps
    // downloads in the database adds the file from here, once the event has run its course.
    std::function<void()> onFileWritten;

    // The window is about to close: received lines that are not in a file (a running download,
    // or held lines) go only if the user says so. True when the window may close.
    bool ConfirmClose();
    // What a stop now would leave undone, while the download holds the line.
    std::string HalfDoneText() const;

    // The file the current (or last) download writes, fixed when "DOWNLOAD" was pressed.
    const std::string& fileName() const { return fileName_; }
    // Where its lines went: the file, or the partial file beside it when a cut download would
    // otherwise have replaced a file with content.
    const std::string& writtenTo() const { return writtenTo_; }
    bool keptBeside() const { return writtenTo_ != fileName_ && !writtenTo_.empty(); }
    // Lines of the download that do not read as records (blank lines aside), by their number in
    // the file written, and lines too long for any logger that were dropped.
    std::size_t damagedCount() const { return damaged_.count + dropped_; }
    const LineList& damagedLines() const { return damaged_; }
    std::size_t droppedCount() const { return dropped_; }
    // Comparing reads: whether this download does, and the lines of the file that no two reads
    // agreed on (written as the last read gave them), by their number in the file.
    bool comparesReads() const { return verify_; }
    const LineList& unsettledLines() const { return unsettled_; }
    // "read 2 of 2" while comparing reads; empty otherwise.
    std::string ReadText() const;
    // Every line of the file was read alike twice: a compared download that ran to its end with
    // nothing unsettled.
    bool verified() const;
    // A caution for the deletion about the last download since the program started: none
    // made, cancelled, cut short or not written. Empty after a complete download.
    std::string DeleteCaution() const;

    // Number of lines of the current download (of the running read, when comparing reads), and,
    // once it has ended, of its file.
    std::size_t DownloadCount = 0;

private:
    enum class Outcome { None, Complete, CutShort, Discarded };

    bool Running() const;
    void StoreLine(const std::string& line);
    void LineDropped();
    void ShowPanel(bool shown);
    void LockFileChoice(bool locked);
    void Finish();
    void Hold();
    void Release();
    // Comparing reads: the next read's DLD line, with the line still held for the download.
    void StartNextRead();
    // The logger did not take the next read's DLD line.
    void NextReadRefused();
    // Ends a download cut short by the line, a limit or a signal, keeping what arrived: beside
    // a file with content, which stays as it was. Nothing when written.
    std::optional<FileError> KeepCutDownload();
    // The file's text from the reads compared so far, and their unsettled lines.
    void TakeSettledReads();
    // Writes what arrived to the fixed file: the streamed file completed, or, after a failure,
    // the kept text written again whole. Nothing when written.
    std::optional<FileError> WriteRecordFile();
    // The lines to a partial file beside the fixed one.
    std::optional<FileError> WriteBeside();
    // "N records written to FILE.", and what needs a look.
    std::string WrittenText() const;
    // The question of "CANCEL".
    std::string CancelQuestion() const;
    void RecordInHistory();
    // The name rule, the writability test and the question about an existing file, with their
    // messages. True when the lines may be written to the name in the box.
    bool FileReadyForWriting();
    bool ConfirmDiscardHeld();
    DownloadMode ChosenMode() const;

    Engine& e_;
    bool requested_ = false;
    bool held_ = false;
    State finished_ = State::Idle;
    Outcome last_ = Outcome::None;
    std::chrono::milliseconds started_{0};
    std::chrono::milliseconds readStarted_{0};
    std::string fileName_;
    std::string writtenTo_;
    bool append_ = false;
    std::size_t firstLineNumber_ = 1;
    FileWriter writer_;
    // The file's text of every line received, kept until it is in the file.
    std::string text_;
    LineList damaged_;
    std::size_t dropped_ = 0;

    // Comparing reads.
    bool verify_ = false;
    std::string dldLine_;  // sent again for every read
    DownloadReads reads_;
    int readsCompared_ = 0;      // that made the file
    bool betweenReads_ = false;  // the next read's DLD line is in flight
    bool cancelling_ = false;    // the question of "CANCEL" is open
    LineList unsettled_;
};

}  // namespace kv
