#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/FileUtilities.h"
#include "files/FileWriter.h"
#include "groups/GroupFetch.h"

namespace kv {

class Engine;

// The panel "SAVE Keldervox's Settings to a File": the file and its inspection, the choices,
// and the save itself, which reads each group of the range with the ordinary group fetch (all
// four gain sets) and writes its lines as the replies arrive.
//
// Everything a save writes is also kept until the save ends: when the file stops taking lines
// part-way, the reading goes on, and the whole save can then be written to another file without
// reading the logger again. A save that does not finish writes nothing: the file named keeps
// what it held.
class SettingsSave {
public:
    explicit SettingsSave(Engine& engine);

    // "SAVE Settings to a FILE".
    void btnSendAll_Click();
    // Inspects the named file and proposes the descriptor.
    void CheckSSFile();
    void txtSSfilename_Change();
    void txtSSfilename_Enter();
    void butSSBrowse_Click();
    void optSSreplace_Click();
    void optSSappend_Click();
    // "All Settings" and "Selected Settings".
    void Option5_Click();
    void Option6_Click();
    // "OK": starts the save, or writes a save whose file failed to the file now named.
    void Command3_Click();
    // "CANCEL".
    void butSScancel_Click();
    // A group's four gain sets are read: the next group, or the end of the save.
    void SaveNextGroup();

    int SaveLastGroup = 0;

    // A save is under way (SaveGroup 1 to 16).
    bool running() const;
    // Lines written (or held) by the save under way or the last one.
    int linesWritten() const { return linesWritten_; }
    // Groups in the order they were saved, by the save under way or the last one.
    const std::vector<int>& groupsSaved() const { return groupsSaved_; }
    // The file could not take the save's lines; they are held for another file.
    bool holding() const { return writeError_.has_value(); }
    // The last save ended without writing its file: its line was lost, a group did not read
    // the same twice, or it was interrupted. Any earlier file of that name is as it was.
    bool failed() const { return failed_; }

    // The line went away under the save (the logger switched off or silent): it ends now and
    // writes nothing. `reason` opens the message; empty when the transmitter has said it.
    void LineLost(const std::string& reason);
    // An interrupt: the save ends after the line in flight and writes nothing.
    void Stop();
    // What a stop now would leave undone, while the save holds the line.
    std::string HalfDoneText() const;

private:
    void Inspect(bool disableOptions);
    std::string DefaultDescriptorText() const;
    std::optional<bool> ConfirmFile(const std::string& name);
    bool OpenFile(const std::string& name);
    void BlockDecoded(const GroupBlock& block);
    void WriteLine(const std::string& line);
    void ShowLine(const std::string& line);
    void StartGroup();
    void Finish();
    void WriteHeldSave();
    void Done();
    void ShowProgress();
    void Reset();
    void Abandon();
    std::string GroupBeingRead() const;

    Engine& e_;
    // The file being written: a temporary file renamed over the target when the save is
    // complete, or an append cut back when it is not.
    FileWriter file_;
    std::string held_;  // everything this save has written, in order
    std::optional<FileError> writeError_;
    bool started_ = false;  // past the header: a failure from here on is reported as it happens
    bool allSettings_ = true;
    bool withSetup_ = true;
    std::string title_;  // step 1's title, until step 2 brings the units
    GroupInformation info_;
    int linesWritten_ = 0;
    int groupsTotal_ = 0;
    std::vector<int> groupsSaved_;
    bool failed_ = false;
};

}  // namespace kv
