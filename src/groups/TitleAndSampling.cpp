#include <string>

#include "engine/Engine.h"
#include "groups/GroupCommands.h"
#include "groups/Groups.h"

namespace kv {

namespace {

// The logger stores title and units in one line; with one of them unread, sending the other
// alone would blank it.
constexpr const char* kUnitsUnknown =
    "The units of this group could not be read from the Keldervox.\rType the units too and hit "
    "Enter: title and units are sent together.";
constexpr const char* kTitleUnknown =
    "The title of this group could not be read from the Keldervox.\rType the title too and hit "
    "Enter: title and units are sent together.";

}  // namespace

bool Groups::SendTitle() {
    Form& f = e_.form;
    const int group = SelectedGroup();
    if (group < 0) return false;
    // The line writes title and units together: one that was neither read from the logger nor
    // typed (firmware that cannot be read) would overwrite the logger's own with blanks.
    if (!titleKnown || !unitsKnown) {
        reselectAfterTitle = false;
        return false;
    }
    // Titles and units are the logger's Latin-1 text; the boxes show what is really sent.
    const std::string title = LoggerText(f.txtTitle.text);
    if (title != f.txtTitle.text) f.txtTitle.text = title;
    // 1. The units field always ends in a blank; the boxes and labels show it so.
    const std::string units = UnitsField(LoggerText(f.txtEngUnits.text));
    f.txtEngUnits.text = units;
    f.Label1.caption = units;
    f.Label5.caption = units + " =";
    // 2.
    const std::string line = TitleLine(group, units, title);
    // 3.
    f.lblHitEnter3.visible = false;
    ShowDownloadTitle(group, title);
    // 4.
    if (!e_.xmt.SendCommand(line)) return false;
    // 5. The group's last change is today.
    f.PgmDate.caption = f.dateLabel.caption;
    return true;
}

void Groups::SendNOS() {
    if (e_.CurveLoad || e_.FetchNum != 0) return;
    const int group = SelectedGroup();
    if (group < 0) return;
    e_.xmt.SendCommand(SamplingLine(group));
}

void Groups::txtTitle_Enter() {
    if (e_.CurveLoad) return;
    Form& f = e_.form;
    f.txtTitle.back = kWhite;
    f.txtTitle.text = LoggerText(f.txtTitle.text);
    if (f.txtTitle.text.size() > kTitleLength) {
        e_.Msg(
            "'Title' may only have 16 characters. Truncating to 16.\rAfterwards, hit Enter "
            "again to accept.",
            "Entry Error:");
        f.txtTitle.text.resize(kTitleLength);
        return;
    }
    f.lblHitEnter3.visible = false;
    f.TextChName.text = f.txtTitle.text;
    titleKnown = true;
    if (!unitsKnown) {
        e_.Msg(kUnitsUnknown, "Entry Error:");
        return;
    }
    SendTitle();
    if (e_.DemoMode) {
        f.txtTitle.back = kInStep;
        f.TextChName.back = kInStep;
    }
}

void Groups::txtEngUnits_Enter() {
    if (e_.CurveLoad) return;
    Form& f = e_.form;
    TextBox& box = f.txtEngUnits;
    box.back = kWhite;
    f.lblHitEnter3.visible = false;
    box.text = LoggerText(box.text);
    const size_t first = box.text.find_first_not_of(' ');
    box.text = first == std::string::npos ? std::string() : box.text.substr(first);
    if (box.text.size() > kUnitsLength) box.text.resize(kUnitsLength);
    unitsKnown = true;
    if (!titleKnown) {
        e_.Msg(kTitleUnknown, "Entry Error:");
        return;
    }
    SendTitle();
    if (e_.DemoMode) box.back = kInStep;
}

void Groups::txtTitle_Change() {
    EntryChanged(e_.form.txtTitle);
}

void Groups::txtEngUnits_Change() {
    EntryChanged(e_.form.txtEngUnits);
}

void Groups::cmbReading_Click() {
    if (e_.FlagLoad || e_.CurveLoad) return;
    e_.form.cmbReading.back = kWhite;
    SendNOS();
    if (e_.DemoMode) e_.form.cmbReading.back = kInStep;
}

void Groups::cmbBursts_Click() {
    if (e_.FlagLoad || e_.CurveLoad) return;
    e_.form.cmbBursts.back = kWhite;
    SendNOS();
    if (e_.DemoMode) e_.form.cmbBursts.back = kInStep;
}

}  // namespace kv
