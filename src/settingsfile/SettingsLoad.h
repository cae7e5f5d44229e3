#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settingsfile/SettingsFileFormat.h"

namespace kv {

class Engine;

// The panel "SET Keldervox's Settings from a File": sends the command lines of a settings file
// to the logger, each after the logger has accepted the one before.
//
// The whole file is read and checked when "OK" is pressed, before its first line goes out: a
// file that holds a line the logger could not take (too long, not text) is refused whole
// instead of programming the logger half-way. The lines are then sent from memory, so a file
// changed or removed during the transfer cannot mix two versions.
class SettingsLoad {
public:
    explicit SettingsLoad(Engine& engine) : e_(engine) {}

    // "SET Keldervox from a FILE".
    void Command6_Click();
    void txtSUFfilename_Change();
    void txtSUFfilename_Enter();
    void butSUFBrowse_Click();
    // "OK": starts the transfer, or starts it again from the first command line after a line
    // was given up.
    void butContinueSUF_Click();
    // "CANCEL".
    void butCancelSUF_Click();
    // The next command line of the file, or the end of the transfer. Run by "OK" and by the
    // dispatcher after every accepted reply while LoadingFile is set.
    void SendNextFileLine();
    // An accepted "SGV " line of the file: the logger wants a sampling command after it. It
    // goes to the file's group (the digit of the SGV line), whose own "NOS " line follows in the
    // file and sets the saved value; sent to the group shown, it would overwrite that group's
    // sampling after its own line had been sent.
    void SendSamplingAfterGains(const std::string& gainsReply);

    // The line went away under the transfer (the logger switched off or silent): it ends now,
    // saying how many lines reached the logger. `reason` opens the message; empty when the
    // transmitter has said it already.
    void LineLost(const std::string& reason);
    // An interrupt: the transfer ends once the line in flight is done.
    void Stop() { stopRequested_ = true; }
    // What a stop now would leave undone, while the transfer holds the line.
    std::string HalfDoneText() const;
    // Command lines of the file the logger has accepted ("15 of 86 lines of the file").
    int linesReached() const { return static_cast<int>(reached_); }
    // The transfer ended before the end of its file (a lost line or an interrupt).
    bool cut() const { return cut_; }

    // Command lines of the file sent (offered to the logger), and their total.
    int linesSent() const { return static_cast<int>(next_); }
    int linesTotal() const { return static_cast<int>(commands_.size()); }
    // The last transfer ran to the end of the file.
    bool completed() const { return completed_; }

private:
    std::optional<SettingsFileScan> ReadFile(bool lockGroupFields);
    void Inspect(bool lockGroupFields);
    void ShowError(const std::string& text);
    void Finish();
    void ShowProgress();
    void TimerBack();
    void EndCut();
    std::string LinesHeld() const;
    void RecordInHistory();

    Engine& e_;
    std::vector<std::string> commands_;
    size_t next_ = 0;
    // After the last line the setup block is read again, so the setup tab shows what the file
    // set; the transfer ends when it is in.
    bool rereadingSetup_ = false;
    bool completed_ = false;
    size_t reached_ = 0;
    bool recorded_ = false;  // this load is in the history
    bool stopRequested_ = false;
    bool cut_ = false;
};

}  // namespace kv
