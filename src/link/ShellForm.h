#pragma once

#include "form/Controls.h"

namespace kv {

// Controls of the window outside the tabs, and the link-related ones on the setup tab.
struct ShellForm {
    Label MainForm{{.back = kWindowBack}, "Keldervox GUI  Ver. 3.16"};
    TabControl tabControl{
        {}, {" SETUP  OPTIONS", "SAVE KELDERVOX RECORDS ", "CALIBRATION", "AUTO-GAIN"}, 0};

    // Busy label: shown while a line is in flight.
    Label Label2{{.visible = false, .fore = kDarkRed}, "Talking with Keldervox..."};

    // Communications debug window (hidden commands).
    TextBox DebugWindow{{.visible = false}, "", 0, true};
    Button btnView{{.visible = false}, "v i e w"};

    // Logger identification on the setup tab.
    Label lblKeldervox;
    Button Command4{{.back = kButtonGrey}, "UPDATE  Displays"};

    // "Upgrade Notice" panel laid over the setup tab.
    Frame frmUpgrade{{.visible = false}, "Upgrade Notice"};
    Label lblUpgrade;
    TextBox txtHexFilename{{.visible = false}};
    Button butContinueUpgrade{{}, "OK"};
    Button butAbortUpgrade{{}, "CANCEL"};
    Button Browse{{.visible = false}, "BROWSE"};
    // On the file page, with the backup box ticked: where the settings go before the erase,
    // and the button that names another file.
    Label lblBackupFile{{.visible = false}};
    Button butBackupFile{{.visible = false}, "CHANGE..."};
    // On the completed page: the logger's restart was not seen; the search starts again.
    Button butReconnectUpgrade{{.visible = false}, "RECONNECT"};
    Label UpLdWindow{{.visible = false}};
    // Records sent of the image's total, beside the progress line.
    ProgressBar UpLdProgress{{.visible = false}};

    // "OK" of the settings-file panel: lets the user go on after a line the logger refused.
    Button butContinueSUF{{.visible = false}, "OK"};

    // Status line: the device in use and the state of the connection.
    Label lblPort;
    Label lblConnection;

    bool operator==(const ShellForm&) const = default;
};

}  // namespace kv
