#pragma once

#include "form/Controls.h"

namespace kv {

// The "SAVE KELDERVOX RECORDS " tab: record download and deletion.
struct RecordsForm {
    Label fileLabel{{}, "Save Keldervox's 'Field Collected Data' to this File:"};
    TextBox txtfilename;
    Button butDLDbrowse{{}, "BROWSE"};
    Label lblIfExists{{}, "If File Exists:"};
    OptionButton OptReplace{{}, "Replace", true};
    OptionButton OptAppend{{}, " Append", false};

    OptionButton ALLRECORDS{{}, "All Records, as Stored", true};
    OptionButton SEQUENTIALLY{{}, "All Records, Sequentially", false};
    OptionButton SELECTEDCURVE{{}, "Selected Group Only -->", false};
    ComboBox cmbCURVE{{.enabled = false}};
    TextBox txtDLtitle{{.enabled = false}, "", 0, true};

    // The record lines carry no checksum: a download may read them twice and compare.
    CheckBox chkDLDverify{{}, "Read twice and compare", false};
    Label lblDLDverifyNote{{.visible = false},
                           "Takes about twice as long: the records are read twice, and a third "
                           "time where the two reads differ."};

    Button DOWNLOAD{{}, "DOWNLOAD Keldervox's Records"};
    Button CLEAR{{}, "DELETE Keldervox's Records"};
    // Shown while downloaded records are held that could not be written to the file.
    Button butDLDsave{{.visible = false}, "SAVE Downloaded Records"};
    Label lblDLDheld{{.visible = false, .fore = kDarkRed}};

    // "Downloading..." panel.
    Frame frmDLDrunning{{.visible = false}, "Downloading..."};
    TextBox txtDLDwindow{{}, "", 0, true};  // the newest line
    Label lblDLDprogress;                   // lines, records per second, time elapsed
    Label lblDLDnote{{},
                     "Downloaded at approximately 8 records per second.  Numeric progress can be "
                     "viewed on the Keldervox. "};
    Button butDLDcancel{{}, "CANCEL"};

    // Caution panel of the deletion.
    Frame frmClrCaution{{.enabled = false, .visible = false}};
    TextBox txtClrCaution{
        {},
        "CAUTION\r\nAll records in the Keldervox will be permanently lost.\r\n"
        "Be sure you have downloaded all the records that you wish to retain.\r\n",
        0,
        true};
    Button butDoClrRec{{}, "DELETE Keldervox's Records"};
    Button butCancelClrRec{{}, "CANCEL Deletion"};

    bool operator==(const RecordsForm&) const = default;
};

}  // namespace kv
