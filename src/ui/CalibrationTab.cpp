/*
 * Builds the calibration tab. It holds the group editor for one calibration group (number, title,
 * units, gain, the four coefficients of its equation, two pairs of options and sampling), with the
 * quick-calibration, assisted-calibration and graph overlays on the same page. Editor events go to
 * the engine's Groups, Command1 goes to AssistedCalibration, and cmdReturnToQC goes to quickCal.
 * The overlays are built last, so as later children they stack above the editor, and only after
 * the page gets its fixed size, which the assisted panel copies.
 */
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/Captions.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// The tab's page inside the window's tab control.
constexpr int kPageWidth = 638;
// This is the page size the overlays are built against, set before any of them is created.
constexpr int kPageHeight = 428;

}  // namespace

QWidget* buildCalibrationTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    Groups& g = e.groups;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCalibration"));

    QGroupBox* group = b.frame(f.frmCurveNum, "frmCurveNum", page, {10, 8, 200, 66});
    b.comboBox(f.cmbCurveNum, "cmbCurveNum", group, {12, 26, 80, 26},
               [&g] { g.cmbCurveNum_Click(); });
    b.label(f.lblSetMeFirst, "lblSetMeFirst", group, {100, 28, 96, 22});

    FixedCaption(page, QStringLiteral("Title"), {224, 8, 60, 20});
    // The first handler runs on a change and the second is the Enter handler; both go to Groups.
    b.textBox(
        f.txtTitle, "txtTitle", page, {224, 28, 200, 26}, [&g] { g.txtTitle_Change(); },
        [&g] { g.txtTitle_Enter(); });
    FixedCaption(page, QStringLiteral("Units"), {436, 8, 60, 20});
    b.textBox(
        f.txtEngUnits, "txtEngUnits", page, {436, 28, 70, 26}, [&g] { g.txtEngUnits_Change(); },
        [&g] { g.txtEngUnits_Enter(); });
    FixedCaption(page, QStringLiteral("Gain"), {520, 8, 60, 20});
    b.comboBox(f.cmbGain, "cmbGain", page, {520, 28, 106, 26}, [&g] { g.cmbGain_Click(); });
    FixedCaption(page, QStringLiteral("Last update to this group number:"), {224, 58, 220, 20});
    b.label(f.PgmDate, "PgmDate", page, {446, 58, 80, 20});

    QGroupBox* equation = new QGroupBox(QStringLiteral("Interpretation Equation"), page);
    equation->setGeometry(10, 82, 436, 160);
    b.label(f.Label5, "Label5", equation, {12, 20, 120, 20});
    // There is one row per coefficient, from order 3 down to 0. Order 0 has no unit label, so its
    // unit pointer is null and the loop skips that label.
    const struct {
        TextBox& box;
        const char* name;
        const char* heading;
        Label* unit;
        const char* unitName;
        int order;
    } coefficients[] = {{f.txtOrder3, "txtOrder3", "Order  3  (S Curve)", &f.O3Label, "O3Label", 3},
                        {f.txtOrder2, "txtOrder2", "Order  2  (Curve)", &f.O2Label, "O2Label", 2},
                        {f.txtOrder1, "txtOrder1", "Order 1  (Slope)", &f.O1Label, "O1Label", 1},
                        {f.txtOrder0, "txtOrder0", "Order  0  (Offset)", nullptr, nullptr, 0}};
    // Rows are placed at y 42, 70, 98 and 126, each 28 pixels lower than the last.
    int y = 42;
    for (const auto& c : coefficients) {
        // Copied into a local so that both lambdas capture it by value, and each box reports its
        // own order.
        const int order = c.order;
        FixedCaption(equation, QString::fromLatin1(c.heading), {12, y + 2, 130, 22});
        b.textBox(
            c.box, c.name, equation, {144, y, 200, 26}, [&g, order] { g.txtOrder_Change(order); },
            [&g, order] { g.txtOrder_Enter(order); });
        if (c.unit) b.label(*c.unit, c.unitName, equation, {350, y + 2, 76, 22});
        y += 28;
    }

    // optmV and optmA form one pair and optDec and optSN another, so a choice in one pair leaves
    // the other pair as it was.
    b.option(f.optmV, "optmV", page, {456, 96, 60, 22}, {&f.optmV, &f.optmA},
             [&g] { g.optmV_Click(); });
    b.option(f.optmA, "optmA", page, {456, 120, 60, 22}, {&f.optmV, &f.optmA},
             [&g] { g.optmA_Click(); });
    b.option(f.optDec, "optDec", page, {526, 96, 70, 22}, {&f.optDec, &f.optSN},
             [&g] { g.optDec_Click(); });
    b.option(f.optSN, "optSN", page, {526, 120, 70, 22}, {&f.optDec, &f.optSN},
             [&g] { g.optSN_Click(); });
    b.label(f.lblHitEnter3, "lblHitEnter3", page, {456, 150, 180, 40})->setWordWrap(true);
    b.button(f.Command1, "Command1", page, {10, 250, 436, 36},
             [&e] { e.assisted.Command1_Click(); });

    QGroupBox* samples = b.frame(f.fraSamples, "fraSamples", page, {10, 294, 420, 96});
    FixedCaption(samples, QStringLiteral("Readings/Burst"), {12, 22, 110, 22});
    b.comboBox(f.cmbReading, "cmbReading", samples, {12, 44, 90, 26},
               [&g] { g.cmbReading_Click(); });
    FixedCaption(samples, QStringLiteral("Bursts/Sample"), {130, 22, 110, 22});
    b.comboBox(f.cmbBursts, "cmbBursts", samples, {130, 44, 90, 26}, [&g] { g.cmbBursts_Click(); });
    b.label(f.lblSamples, "lblSamples", samples, {250, 46, 150, 22});
    b.label(f.lblSamplesFormula, "lblSamplesFormula", samples, {12, 72, 400, 20});

    // The quick-calibration wizard and the assisted calibration lie over the group editor.
    page->resize(kPageWidth, kPageHeight);
    // Built before the overlays, so where they cover y 392 to 422 they are drawn above this
    // button.
    b.button(f.cmdReturnToQC, "cmdReturnToQC", page, {330, 392, 296, 30},
             [&e] { e.quickCal.cmdReturnToQC_Click(); });
    // Order matters: a later panel is drawn above an earlier one where they overlap, and the
    // assisted panel fills the whole page.
    buildQuickCalibrationPanel(e, b, page);
    buildAssistedCalibrationPanel(e, b, page);
    buildGraphPage(e, b, page);
    return page;
}

}  // namespace kv
