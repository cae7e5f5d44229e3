#include "groups/Groups.h"

#include <string>

#include "engine/Engine.h"

namespace kv {

namespace {

constexpr int kGroupCount = 16;
constexpr int kReadingsPerBurst[] = {1, 2, 4, 8, 16};
constexpr int kBurstsPerSample[] = {1, 2, 4, 8};

// Entry 0, when the list has one; an empty list keeps no selection.
void selectFirst(ComboBox& list) {
    list.listIndex = list.listCount() > 0 ? 0 : -1;
}

}  // namespace

void Groups::InitialiseLists() {
    Form& f = e_.form;
    f.cmbCurveNum.clear();
    for (int n = 1; n <= kGroupCount; ++n) f.cmbCurveNum.addItem(std::to_string(n), n);
    f.cmbReading.clear();
    for (int n : kReadingsPerBurst) f.cmbReading.addItem(std::to_string(n), n);
    f.cmbBursts.clear();
    for (int n : kBurstsPerSample) f.cmbBursts.addItem(std::to_string(n), n);
}

void Groups::ModifyCurves(bool enable) {
    Form& f = e_.form;
    for (Control* c : std::initializer_list<Control*>{
             &f.optmV, &f.optmA, &f.optDec, &f.optSN, &f.txtOrder0, &f.txtOrder1, &f.txtOrder2,
             &f.txtOrder3, &f.txtEngUnits, &f.txtTitle, &f.cmbGain, &f.cmbReading, &f.cmbBursts}) {
        c->enabled = enable;
    }

    // With the logger present and no load running, the group shown is still the logger's.
    if (enable || (e_.CtsPresent && !e_.CurveLoad)) return;

    for (TextBox* box :
         {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3, &f.txtTitle, &f.txtEngUnits}) {
        box->text.clear();
    }
    f.cmbGain.back = kWhite;
    selectFirst(f.cmbReading);
    f.cmbReading.back = kWhite;
    selectFirst(f.cmbBursts);
    f.cmbBursts.back = kWhite;
    f.txtEngUnits.back = kWhite;

    if (e_.CtsPresent) return;

    // No logger: no group is selected any more; the red border says so to the tab guards.
    f.frmCurveNum.border = kRed;
    f.cmbCurveNum.back = kWhite;
    // Moving the selection here counts as choosing that group once the group fetch exists.
    selectFirst(f.cmbCurveNum);
    f.lblSetMeFirst.fore = kRed;
}

void Groups::FetchGroupStep() {
    // Filled in by the group fetch: sends "GED XA6" and the address of step FetchNum.
}

}  // namespace kv
