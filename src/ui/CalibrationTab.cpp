#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// Fixed captions beside the boxes; they are not Form controls and never change.
QLabel* caption(QWidget* parent, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

}  // namespace

// The group's own handlers (fetch on selection, sending title, units and coefficients) come with
// the group features; until then the user's edits are kept in the Form only.
QWidget* buildCalibrationTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCalibration"));

    QGroupBox* group = b.frame(f.frmCurveNum, "frmCurveNum", page, {10, 8, 200, 66});
    b.comboBox(f.cmbCurveNum, "cmbCurveNum", group, {12, 26, 80, 26});
    b.label(f.lblSetMeFirst, "lblSetMeFirst", group, {100, 28, 96, 22});

    caption(page, QStringLiteral("Title"), {224, 16, 60, 22});
    b.textBox(f.txtTitle, "txtTitle", page, {224, 38, 200, 26});
    caption(page, QStringLiteral("Units"), {436, 16, 60, 22});
    b.textBox(f.txtEngUnits, "txtEngUnits", page, {436, 38, 70, 26});
    caption(page, QStringLiteral("Gain"), {520, 16, 60, 22});
    b.comboBox(f.cmbGain, "cmbGain", page, {520, 38, 106, 26});

    caption(page,
            QStringLiteral("Interpretation equation:  value = c3 v\u00B3 + c2 v\u00B2 + c1 v + c0"),
            {10, 86, 420, 22});
    const struct {
        TextBox& box;
        const char* name;
        const char* label;
    } coefficients[] = {{f.txtOrder3, "txtOrder3", "c3"},
                        {f.txtOrder2, "txtOrder2", "c2"},
                        {f.txtOrder1, "txtOrder1", "c1"},
                        {f.txtOrder0, "txtOrder0", "c0"}};
    int y = 112;
    for (const auto& c : coefficients) {
        caption(page, QString::fromLatin1(c.label), {10, y + 2, 28, 22});
        b.textBox(c.box, c.name, page, {40, y, 220, 26});
        y += 32;
    }

    b.option(f.optmV, "optmV", page, {290, 114, 70, 22}, {&f.optmV, &f.optmA});
    b.option(f.optmA, "optmA", page, {290, 140, 70, 22}, {&f.optmV, &f.optmA});
    b.option(f.optDec, "optDec", page, {370, 114, 70, 22}, {&f.optDec, &f.optSN});
    b.option(f.optSN, "optSN", page, {370, 140, 70, 22}, {&f.optDec, &f.optSN});

    QGroupBox* samples = b.frame(f.fraSamples, "fraSamples", page, {10, 250, 420, 96});
    caption(samples, QStringLiteral("Readings/Burst"), {12, 22, 110, 22});
    b.comboBox(f.cmbReading, "cmbReading", samples, {12, 44, 90, 26});
    caption(samples, QStringLiteral("Bursts/Sample"), {130, 22, 110, 22});
    b.comboBox(f.cmbBursts, "cmbBursts", samples, {130, 44, 90, 26});
    b.label(f.lblSamples, "lblSamples", samples, {250, 46, 150, 22});
    b.label(f.lblSamplesFormula, "lblSamplesFormula", samples, {12, 72, 400, 20});

    caption(page, QStringLiteral("Quick calibration"), {450, 250, 170, 22});
    b.textBox(f.TextChName, "TextChName", page, {450, 274, 176, 26});
    b.comboBox(f.ComboQCunits, "ComboQCunits", page, {450, 306, 100, 26});
    return page;
}

}  // namespace kv
