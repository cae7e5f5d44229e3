#include <array>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "groups/GroupCommands.h"
#include "groups/Groups.h"
#include "groups/NumberText.h"

namespace kv {

namespace {

constexpr int kRanges = 4;

// Sensor set-ups the tab recognises, tested in this order. A gain of -1 matches any value.
struct KnownSetUp {
    int ranges;
    bool reversed;
    std::array<int, kRanges> gains;
    const char* label;
};
constexpr KnownSetUp kKnownSetUps[] = {
    {3, true, {1, 10, 100, -1}, "Varsko Designs Orbelin-7"},
    {4, false, {1, 5, 20, 100}, "     Seapoint Sensors "},
    {1, true, {1, 0, 0, 0}, "Varsko Designs H-Quarn "},
};

constexpr const char* kGainRangeMessage =
    "Gain values must be whole numbers from 0 to 255.\rThe Keldervox keeps one byte per gain.";

std::array<Label*, kRanges> gainLabels(Form& f) {
    return {&f.LabelGain1, &f.LabelGain2, &f.LabelGain3, &f.LabelGain4};
}

std::array<TextBox*, kRanges> gainBoxes(Form& f) {
    return {&f.TextG1, &f.TextG2, &f.TextG3, &f.TextG4};
}

}  // namespace

void Groups::SetSensorDisplay() {
    Form& f = e_.form;
    const int ranges = f.cmbTGains.listIndex >= 0 ? f.cmbTGains.listIndex + 1 : 0;

    // 1. Recognition: the first known set-up that matches.
    const KnownSetUp* known = nullptr;
    for (const KnownSetUp& s : kKnownSetUps) {
        bool match = s.ranges == ranges && s.reversed == f.OptionRvrsGain.value;
        for (size_t i = 0; match && i < GainValue.size(); ++i) {
            match = s.gains[i] < 0 || s.gains[i] == GainValue[i];
        }
        if (match) {
            known = &s;
            break;
        }
    }
    f.Label21.visible = known != nullptr;
    f.LabelAGMode.visible = known != nullptr;
    if (known) f.LabelAGMode.caption = known->label;

    // 2. The gains in use follow the number of ranges; a fourth gain beyond three ranges is 0.
    if (ranges == 3) GainValue[3] = 0;
    const auto labels = gainLabels(f);
    const auto boxes = gainBoxes(f);
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool inUse = static_cast<int>(i) < ranges;
        labels[i]->enabled = inUse;
        boxes[i]->enabled = inUse;
        // 3.
        boxes[i]->text = std::to_string(GainValue[i]);
    }

    // 4. The summary of the gains in use.
    GainsSummary.clear();
    for (size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i]->enabled) continue;
        if (!GainsSummary.empty()) GainsSummary += ", ";
        GainsSummary += "x" + std::to_string(GainValue[i]);
    }
    f.TextQC1.text = GainsSummary;
}

void Groups::SendGains() {
    Form& f = e_.form;
    const int group = SelectedGroup();
    if (group < 0) return;
    std::array<int, kRanges> gains{};
    std::array<bool, kRanges> inUse{};
    const auto labels = gainLabels(f);
    for (size_t i = 0; i < gains.size(); ++i) {
        gains[i] = GainValue[i];
        inUse[i] = labels[i]->enabled;
    }
    const std::optional<std::string> line = GainsLine(group, gains, inUse, f.OptionRvrsGain.value);
    if (!line) {
        e_.Msg(kGainRangeMessage, "Entry Error:");
        return;
    }
    e_.xmt.SendCommand(*line);
}

void Groups::cmbTGains_Click() {
    e_.QCstepNum = 0;
    SetSensorDisplay();
}

void Groups::OptionNormGain_Click() {
    e_.QCstepNum = 0;
    SetSensorDisplay();
}

void Groups::OptionRvrsGain_Click() {
    e_.QCstepNum = 0;
    SetSensorDisplay();
}

void Groups::TextG_Change(int n) {
    if (n < 1 || n > kRanges) return;
    Form& f = e_.form;
    const auto i = static_cast<size_t>(n - 1);
    TextBox& box = *gainBoxes(f)[i];
    const double value = std::nearbyint(BoxNumber(box.text));  // halves to even
    if (!(value >= 0 && value <= kMaxGain)) {
        // Refused here, where the user can see which box it is; the box shows the gain kept.
        e_.Msg(kGainRangeMessage, "Entry Error:");
        box.text = std::to_string(GainValue[i]);
        return;
    }
    GainValue[i] = static_cast<int16_t>(value);
    e_.QCstepNum = 0;
    const std::string typed = box.text;
    SetSensorDisplay();
    // The box being typed in keeps the user's text (an empty box is not turned into "0").
    if (box.enabled) box.text = typed;
}

void Groups::btnOrbelinDefault_Click() {
    Form& f = e_.form;
    GainValue = {1, 10, 100, 0};
    f.OptionRvrsGain.value = true;
    f.OptionNormGain.value = false;
    f.cmbTGains.listIndex = 2;
    SetSensorDisplay();
}

void Groups::btnHQuarnDefault_Click() {
    Form& f = e_.form;
    f.OptionNormGain.value = false;
    f.OptionRvrsGain.value = true;
    f.cmbTGains.listIndex = 0;
    GainValue = {1, 0, 0, 0};
    SetSensorDisplay();
}

void Groups::LeaveAutoGainTab() {
    Form& f = e_.form;
    // The logger's reply to the sampling line that follows the gains reads the group again.
    e_.ReselectGroupOnNOS = true;
    std::array<int, kRanges> gains{};
    for (size_t i = 0; i < gains.size(); ++i) gains[i] = GainValue[i];
    RebuildGainList(f.cmbGain, gains);
    SendGains();
}

int Groups::RangeGain(int gainNumber) const {
    if (gainNumber < 1 || gainNumber > kRanges) return 0;
    return GainValue[static_cast<size_t>(gainNumber - 1)];
}

}  // namespace kv
