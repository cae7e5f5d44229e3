#pragma once

#include "form/Controls.h"

namespace kv {

// The two settings-file panels laid over the " SETUP  OPTIONS" tab. Captions are the window's
// own words.
struct SettingsFileForm {
    // "SAVE Keldervox's Settings to a File".
    Frame frmSS{{.visible = false}, "SAVE Keldervox's Settings to a File"};
    Label lblSSfile{{}, "Save Keldervox's settings to this file:"};
    TextBox txtSSfilename{{}, "c:\\test.txt"};
    Button butSSBrowse{{}, "BROWSE"};
    Frame frmSSIfExist{{}, "If File Exists: "};
    OptionButton optSSreplace{{}, "Replace", true};
    OptionButton optSSappend{{}, "Append", false};
    Frame frmSSContent{{}, "File Content: "};
    OptionButton Option5{{}, "All Settings", true};
    OptionButton Option6{{}, "Selected Settings", false};
    Frame frmSSRange{{.visible = false}, "Range of Groups to Save:"};
    ComboBox Combo1;
    ComboBox Combo2;
    Label lblSSRange{{}, "First Group          Last Group"};
    Frame frmSSSetup{{.visible = false}, "Include Setup Options?"};
    OptionButton optSSyes{{}, "Yes", true};
    OptionButton optSSno{{}, "No", false};
    Label Label16{{}, "File Descriptor: (Written to top of file.  Change as desired.)"};
    TextBox txtSSwindow;
    // Groups written of the range, while a save runs.
    Label lblSSprogress{{.visible = false}};
    Button Command3{{}, "OK"};
    Button butSScancel{{}, "CANCEL"};

    // "SET Keldervox's Settings from a File". Its "OK" is `butContinueSUF`, which the
    // transmitter also shows when a line of the file has been given up.
    Frame frmSUF{{.visible = false}, "SET Keldervox's Settings from a File"};
    Label lblSUFfile{{}, "Get settings from this file:"};
    TextBox txtSUFfilename{{}, "c:\\test.txt"};
    Button butSUFBrowse{{}, "BROWSE"};
    Label Label19{{}, "File Description:"};
    Label lblSUFxfer;
    // Command lines sent of the file's total, while a transfer runs.
    Label lblSUFprogress{{.visible = false}};
    Button butCancelSUF{{}, "CANCEL"};

    bool operator==(const SettingsFileForm&) const = default;
};

}  // namespace kv
