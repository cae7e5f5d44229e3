/*
 * Builds the data point creator, a panel that covers the whole calibration page and fills its
 * background so the group editor beneath does not show through. Each control is registered with
 * the FormBinder under its Form field and object name. The buttons and the concentration box call
 * into the engine's AssistedCalibration, and the two source options call into its SensorStream.
 * The caution frame, with its continue and confirm-cancel buttons, lies inside the panel over its
 * lower part.
 */
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/Captions.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

// The data point creator, laid over the group editor, with its caution frame.
QWidget* buildAssistedCalibrationPanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    AssistedCalibration& cal = e.assisted;
    SensorStream& sensor = e.sensor;

    // The panel copies the page's current width and height, so the page must already have its
    // final size; buildCalibrationTab resizes it to 638 by 428 before calling this.
    QGroupBox* panel = b.frame(f.frmDataPointCreator, "frmDataPointCreator", page,
                               {0, 0, page->width(), page->height()});
    panel->setAutoFillBackground(true);
    QLabel* heading = b.label(f.lblCreatorHeading, "lblCreatorHeading", panel, {16, 26, 600, 24});
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is 15 % larger than the label's own font: 9 points become 10.35.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);

    FixedCaption(panel, QStringLiteral("Sensor Reading:"), {24, 72, 120, 22});
    b.textBox(f.txtSensorReading, "txtSensorReading", panel, {150, 70, 100, 26});
    b.label(f.Label13, "Label13", panel, {256, 72, 50, 22});
    QGroupBox* source = new QGroupBox(QStringLiteral("Source of Readings"), panel);
    source->setGeometry(340, 58, 240, 76);
    // Both options are given the same pair of fields, so they act as one choice between automatic
    // and manual readings.
    b.option(f.OptAutoGather, "OptAutoGather", source, {12, 22, 200, 22},
             {&f.OptAutoGather, &f.optManualGather}, [&sensor] { sensor.OptAutoGather_Click(); });
    b.option(f.optManualGather, "optManualGather", source, {12, 46, 200, 22},
             {&f.OptAutoGather, &f.optManualGather}, [&sensor] { sensor.optManualGather_Click(); });

    FixedCaption(panel, QStringLiteral("Concentration:"), {24, 114, 120, 22});
    // The first handler is left empty. The second sits in the slot the group editor's boxes fill
    // with their Enter handlers, and it makes a data point just as butDatapoint does.
    b.textBox(f.Text10, "Text10", panel, {150, 112, 100, 26}, {},
              [&cal] { cal.butDatapoint_Click(); });
    b.label(f.Label1, "Label1", panel, {256, 114, 70, 22});

    b.button(f.butDatapoint, "butDatapoint", panel, {24, 160, 190, 40},
             [&cal] { cal.butDatapoint_Click(); });
    b.button(f.butCreateCurve, "butCreateCurve", panel, {226, 160, 170, 40},
             [&cal] { cal.butCreateCurve_Click(); });
    b.button(f.butCancelCal, "butCancelCal", panel, {408, 160, 190, 40},
             [&cal] { cal.butCancelCal_Click(); });
    FixedCaption(panel,
                 QStringLiteral("Place the sensor in each standard solution, wait for the reading "
                                "to settle, type the solution's concentration and make a data "
                                "point. Two or more points make a graph."),
                 {24, 214, 580, 44})
        ->setWordWrap(true);

    // Created after the buttons and the caption, so as a later child it is drawn above what it
    // overlaps between y 250 and 420.
    QGroupBox* caution = b.frame(f.frmCaution, "frmCaution", panel, {120, 250, 400, 170});
    caution->setAutoFillBackground(true);
    QLabel* text = b.label(f.lblCaution, "lblCaution", caution, {12, 20, 376, 84});
    text->setAlignment(Qt::AlignCenter);
    b.button(f.butContinueCal, "butContinueCal", caution, {12, 114, 180, 40},
             [&cal] { cal.butContinueCal_Click(); });
    b.button(f.butCancelCalConfirm, "butCancelCalConfirm", caution, {208, 114, 180, 40},
             [&cal] { cal.butCancelCalConfirm_Click(); });
    return panel;
}

}  // namespace kv
