#pragma once

#include <string>

#include "upgrade/HexImage.h"

namespace kv {

class Engine;

// The "Upgrade Notice" panel's pages before the transfer: the notice, choosing the image file,
// testing it, and the instructions that put the logger into its download loader.
class UpgradeProcedure {
public:
    explicit UpgradeProcedure(Engine& engine) : e_(engine) {}

    void butContinueUpgrade_Click();  // "OK"
    void Browse_Click();              // "BROWSE"
    void txtHexFilename_Change();     // the user edited the name
    void txtHexFilename_Enter();      // Enter in the name box
    void butAbortUpgrade_Click();     // "CANCEL"

    // The panel as the hidden upgrade command opens it: "OK" and "CANCEL", Upgrade 0.
    void OpenPanel();
    // The hidden command's upgrade: the panel, "OK" pressed, the default image name.
    void OpenFilePage();

    // "Upgrade Firmware..." in the menu: the file page at any time, with or without a logger
    // found, and in demo mode, where it is the one way back to a logger whose upgrade was cut
    // short (such a logger answers nothing, and only its loader speaks). The procedure then
    // goes on as after the hidden command.
    void mnuUpgradeFirmware_Click();

    // "Flash this image": what a user does from the hidden command on (from the menu entry
    // with `recover`), with `path` typed in as the image. True when the image passed its
    // checks and the instructions are shown; the transfer then starts when the loader
    // announces itself (see LoaderTransfer::result).
    // Also true when the settings backup has started; the instructions follow when it is
    // written (see backingUp()).
    bool FlashImage(const std::string& path, bool recover = false);

    // The file page's "save the settings first" box: before anything is erased, all the
    // logger's settings are saved with the settings panel's save, to `backupName` (empty: the
    // panel's default name and folder). The instructions follow once the file is written.
    // Checked when the program starts; the user's choice stands until the program ends.
    bool backupFirst = true;
    // The file the user named for the backup; empty: a new file of its own
    // (DefaultBackupFileName), so that no earlier backup is overwritten.
    std::string backupName;
    // Where the backup goes now: the named file, or the default one.
    std::string BackupTarget() const;
    // The file the backup of the upgrade under way (or just completed) was written to; empty
    // when none was.
    const std::string& backupWritten() const { return backupWritten_; }
    // The backup box ticked or cleared.
    void chkBackupFirst_Click(bool checked);
    // "CHANGE...": another file for the backup, chosen in a save dialog.
    void butBackupFile_Click();
    // "RECONNECT" on the completed page: the panel closes and the search starts again, for a
    // logger whose restart was not seen (it never dropped CTS).
    void butReconnectUpgrade_Click();
    bool backingUp() const { return backingUp_; }
    // Each main tick: the end of the backup.
    void WatchBackup();

private:
    // Leaves demo mode and makes sure a port is open for the loader's announcement.
    bool ListenForLoader();
    bool OpenLoaderPort();
    void ShowFilePage();
    void TestImage();
    void StartBackup(HexImage image);
    void BackupNotWritten();
    void ShowInstructions();
    void ShowBackupTarget();

    Engine& e_;
    std::string defaultBackup_;  // the default backup file, named when the file page opens
    std::string backupWritten_;
    bool backingUp_ = false;
    HexImage pendingImage_;  // tested, held by the loader once the backup is written
};

}  // namespace kv
