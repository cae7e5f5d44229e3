#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileUtilities.h"
#include "records/RecordText.h"

namespace kv {

class Engine;

// The record download: one DLD line, DC1 once the logger has accepted it, then every line the
// logger streams until EOT, all kept in memory and written to the data file in one pass.
//
// Received lines are never dropped: there is no fixed table size, and lines that could not be
// written at the end stay held until they are written or the user discards them.
class RecordDownload {
public:
    // Where a download stands, for front ends that wait on it (the command line).
    enum class State {
        Idle,        // nothing requested yet
        Requested,   // the DLD line is in flight
        Refused,     // the logger never accepted the DLD line
        Collecting,  // lines arriving
        Saved,       // written to the file (at EOT, or after a cancel with Yes)
        Held,        // received, but the file could not be written: the lines are kept
        Discarded,   // cancelled without saving
    };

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
    // Writes the lines of the current download to the file named in the box.
    std::optional<FileError> WriteRecordFile();

    // Refreshes the progress line (lines, records per second, time elapsed); the main tick calls
    // it so that the elapsed time moves on also while no line arrives.
    void ShowProgress();

    // The command line's entry point: fills in the tab as a user would (file name, Replace or
    // Append, the mode and its group) and presses "DOWNLOAD". True when the DLD line was queued;
    // then state() tells how it went.
    bool StartDownload(const std::string& fileName, DownloadMode mode, int group, bool append);
    State state() const;

    // True while received lines are held that have not been written to a file.
    bool holdsUnsavedLines() const { return held_; }

    // The window is about to close: received lines that are not in a file (a running download,
    // or held lines) go only if the user says so. True when the window may close.
    bool ConfirmClose();
    // What a stop now would leave undone, while the download holds the line.
    std::string HalfDoneText() const;

    // The record lines of the current download as received, CR included.
    std::vector<std::string> DownloadLines;
    std::size_t DownloadCount = 0;

private:
    void StoreLine(std::string line);
    void ShowPanel(bool shown);
    void Hold();
    void Release();
    // The name rule, the writability test and the question about an existing file, with their
    // messages. True when the lines may be written to the name in the box.
    bool FileReadyForWriting();
    bool ConfirmDiscardHeld();
    DownloadMode ChosenMode() const;

    Engine& e_;
    bool requested_ = false;
    bool held_ = false;
    State finished_ = State::Idle;
    std::chrono::milliseconds started_{0};
};

}  // namespace kv
