#pragma once

#include "records/RecordDownload.h"

namespace kv {

class Engine;

// The "SAVE KELDERVOX RECORDS " tab: the file name box and its BROWSE, the choice of records
// (with the title fetch of the chosen group), and the deletion with its caution panel. The
// download itself is `download`.
class Records {
public:
    explicit Records(Engine& engine) : download(engine), e_(engine) {}

    // Start-up contents of the group list "1" to "16".
    void InitialiseLists();

    // File name box: any edit, Enter, and "BROWSE".
    void txtfilename_Change();
    void txtfilename_KeyPress_Enter();
    void butDLDbrowse_Click();

    // The choice of records and the group of "Selected Group Only -->".
    void ALLRECORDS_Click();
    void SEQUENTIALLY_Click();
    void SELECTEDCURVE_Click();
    void cmbCURVE_Click();
    // "Read twice and compare" ticked or cleared: the note on the time it takes.
    void chkDLDverify_Click();

    // Deletion: "DELETE Keldervox's Records" on the tab and on the caution panel, and
    // "CANCEL Deletion".
    void CLEAR_Click();
    void butDoClrRec_Click();
    void butCancelClrRec_Click();

    RecordDownload download;

private:
    void FetchDownloadTitle();
    void ShowCaution(bool shown);

    Engine& e_;
};

}  // namespace kv
