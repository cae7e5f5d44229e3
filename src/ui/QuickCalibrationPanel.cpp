/*
 * Builds the quick-calibration wizard as a frame on top of the page. FormBinder binds each widget
 * to a field of the engine's Form, and each event calls the matching QuickCalibration handler. Two
 * renderers registered with the binder bring the widgets into line with the form each time they
 * run. One sets the first value field's width; the other sets the main button's face colour. The
 * wizard also creates the QtReportPrinter that the engine borrows through qc.printer, and deletes
 * it when the wizard is destroyed.
 */
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/Captions.h"
#include "ui/FormBinder.h"
#include "ui/QtReportPrinter.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// The first value field: wide for the gains summary of step 1, narrow for a value.
constexpr QRect kValueWide{150, 96, 420, 26};
// This has the same position and height as kValueWide; only the width differs, so switching
// between them widens or narrows the field in place.
constexpr QRect kValueNarrow{150, 96, 120, 26};
// The value rows stand at y 96, 128, 160 and 192.
constexpr int kRowStep = 32;

}  // namespace

QWidget* buildQuickCalibrationPanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    QuickCalibration& qc = e.quickCal;

    // The wizard lies over the group editor and hides it until "ADVANCED CALIBRATON".
    QGroupBox* wizard = b.frame(f.FrameQC, "FrameQC", page, {2, 0, 636, 432});
    wizard->setAutoFillBackground(true);
    wizard->raise();

    FixedCaption(wizard, QStringLiteral("Group #"), {14, 26, 60, 22});
    QComboBox* group =
        b.comboBox(f.cmbQCch, "cmbQCch", wizard, {76, 24, 70, 26}, [&qc] { qc.cmbQCch_Click(); });
    group->setToolTip(QStringLiteral("Set Me First"));
    FixedCaption(wizard, QStringLiteral("Title:"), {170, 26, 40, 22});
    b.textBox(
        f.TextChName, "TextChName", wizard, {212, 24, 200, 26}, [&qc] { qc.TextChName_Change(); },
        [&qc] { qc.TextChName_Enter(); });

    QGroupBox* step = b.frame(f.FrameQCstep, "FrameQCstep", wizard, {10, 58, 612, 296});
    QLabel* inst = b.label(f.LabelQCInst, "LabelQCInst", step, {12, 22, 588, 66});
    inst->setWordWrap(true);
    inst->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label* labels[] = {&f.LabelG1, &f.LabelG2, &f.LabelG3, &f.LabelG4};
    const char* labelNames[] = {"LabelG1", "LabelG2", "LabelG3", "LabelG4"};
    TextBox* values[] = {&f.TextQC1, &f.TextQC2, &f.TextQC3, &f.TextQC4};
    const char* valueNames[] = {"TextQC1", "TextQC2", "TextQC3", "TextQC4"};
    QLineEdit* first = nullptr;
    // Each row's label sits 2 pixels below its field. For example, row i = 2 has its field at y 96
    // + 2 * 32 = 160 and its label at 162.
    for (int i = 0; i < 4; ++i) {
        const int y = kValueWide.y() + i * kRowStep;
        b.label(*labels[i], labelNames[i], step, {12, y + 2, 136, 22});
        QLineEdit* box = b.textBox(
            *values[i], valueNames[i], step, {kValueNarrow.x(), y, kValueNarrow.width(), 26},
            i == 0 ? FormBinder::Action([&qc] { qc.TextQC1_Change(); }) : FormBinder::Action());
        if (i == 0) first = box;
    }
    // The geometry is set only when it differs, so a render that changes nothing moves nothing.
    b.addRenderer([first, &f] {
        const QRect at = f.TextQC1Wide ? kValueWide : kValueNarrow;
        if (first->geometry() != at) first->setGeometry(at);
    });
    // The units combo stands on the second row, at the same place as TextQC2's field.
    b.comboBox(f.ComboQCunits, "ComboQCunits", step,
               {kValueNarrow.x(), kValueNarrow.y() + kRowStep, 120, 26},
               [&qc] { qc.ComboQCunits_Click(); });

    QPushButton* main = b.button(f.CommandQC1, "CommandQC1", step, {12, 236, 290, 44},
                                 [&qc] { qc.CommandQC1_Click(); });
    // Under the frames' style sheets a button's palette is not always drawn: its face is a sheet.
    b.addRenderer([main, &f] {
        // The pressed face is the same colour darkened by a factor of 1.15. The sheet is set again
        // only when its text changes, because setting a style sheet re-styles the button.
        const QColor face = FormBinder::colour(f.CommandQC1.back);
        const QString sheet = QStringLiteral(
                                  "QPushButton#CommandQC1 { background-color: %1;"
                                  " border: 1px solid #7a7a7a; border-radius: 3px; }"
                                  " QPushButton#CommandQC1:pressed { background-color: %2; }"
                                  " QPushButton#CommandQC1:disabled { color: #8a8a8a; }")
                                  .arg(face.name(), face.darker(115).name());
        if (main->styleSheet() != sheet) main->setStyleSheet(sheet);
    });
    b.button(f.CommandQC2, "CommandQC2", step, {316, 236, 180, 44},
             [&qc] { qc.CommandQC2_Click(); });
    // Where rows 2 to 4 stand while gathering: step 1 has none, and shows the last results there.
    QLabel* results = b.label(f.LabelQCResults, "LabelQCResults", step, {12, 130, 588, 100});
    results->setWordWrap(true);
    results->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    b.button(f.CommandQC3, "CommandQC3", wizard, {10, 362, 240, 40},
             [&qc] { qc.CommandQC3_Click(); });
    b.button(f.CommandQCReport, "CommandQCReport", wizard, {262, 362, 200, 40},
             [&qc] { qc.CommandQCReport_Click(); });

    // The report's PDF writer lives as long as the wizard; the engine only borrows it.
    auto* printer = new QtReportPrinter(wizard);
    qc.printer = printer;
    QObject::connect(wizard, &QObject::destroyed, [printer, &qc] {
        // qc.printer is cleared only if it still points here, so a printer set later is not lost.
        if (qc.printer == printer) qc.printer = nullptr;
        delete printer;
    });
    return wizard;
}

}  // namespace kv
