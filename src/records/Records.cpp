#include "records/Records.h"

#include "engine/Engine.h"
#include "files/FileUtilities.h"

namespace kv {

namespace {

constexpr int kGroups = 16;
// The records "BROWSE" offers text, document and data files, in that order.
constexpr auto kDataFileFilter =
    "Text files (*.txt)|*.txt|Document files (*.doc)|*.doc|Data Files (*.dat)|*.dat|";

}  // namespace

void Records::InitialiseLists() {
    ComboBox& list = e_.form.cmbCURVE;
    list.clear();
    for (int g = 1; g <= kGroups; ++g) list.addItem(std::to_string(g), g);
}

void Records::txtfilename_Change() {
    if (e_.FlagLoad) return;
    e_.form.txtfilename.back = kWhite;
}

void Records::txtfilename_KeyPress_Enter() {
    TextBox& box = e_.form.txtfilename;
    // Shorter names have no fourth-from-last character, so they lack an extension too.
    if (DotFourthFromEnd(box.text)) {
        box.back = kInStep;
        return;
    }
    e_.Msg("Don't forget the extension", "Entry Error:");
}

void Records::butDLDbrowse_Click() {
    // The file of a running download is fixed.
    if (e_.FlagLoad || e_.form.txtfilename.locked) return;
    TextBox& box = e_.form.txtfilename;
    box.back = kWhite;
    const BrowseResult result = BrowseForFile(e_.dialogs, box.text, kDataFileFilter);
    if (result.dialogFailed) {
        e_.Msg("Please Check Filename", "File Error:");
        return;
    }
    if (result.name.empty()) return;
    box.text = result.name;
    if (FileStatus(result.name) == 1) box.back = kInStep;
}

void Records::chkDLDverify_Click() {
    e_.form.lblDLDverifyNote.visible = e_.form.chkDLDverify.value;
}

void Records::ALLRECORDS_Click() {
    if (e_.FlagLoad) return;
    e_.form.cmbCURVE.enabled = false;
    e_.form.txtDLtitle.enabled = false;
}

void Records::SEQUENTIALLY_Click() {
    e_.form.cmbCURVE.enabled = false;
    e_.form.txtDLtitle.enabled = false;
}

void Records::SELECTEDCURVE_Click() {
    if (e_.FlagLoad) return;
    e_.form.cmbCURVE.enabled = true;
    e_.form.txtDLtitle.enabled = true;
    FetchDownloadTitle();
}

void Records::cmbCURVE_Click() {
    if (e_.CurveLoad || e_.FlagLoad) return;
    FetchDownloadTitle();
}

// A group fetch that reads only step 1, the title, of the group chosen in this tab's list; the
// group fetch ends after that step when TitleOnlyFetch is set.
void Records::FetchDownloadTitle() {
    e_.TitleOnlyFetch = true;
    e_.FetchNum = 1;
    e_.groups.FetchGroupStep();
}

void Records::CLEAR_Click() {
    // The caution's three lines, and a fourth when the records may not all be in a file.
    std::string caution = RecordsForm{}.txtClrCaution.text;
    if (const std::string last = download.DeleteCaution(); !last.empty()) {
        caution += last + "\r\n";
    }
    e_.form.txtClrCaution.text = caution;
    ShowCaution(true);
}

void Records::butDoClrRec_Click() {
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    // The panel stays as it is while another operation holds the line.
    if (!e_.xmt.LineFree()) return;
    e_.xmt.SendCommand("CSD");
    ShowCaution(false);
}

void Records::butCancelClrRec_Click() {
    ShowCaution(false);
}

void Records::ShowCaution(bool shown) {
    e_.form.frmClrCaution.enabled = shown;
    e_.form.frmClrCaution.visible = shown;
}

}  // namespace kv
