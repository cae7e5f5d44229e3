/*
 * Builds the calibration graph page inside one panel: a CalibrationGraph chart, a table of the
 * points with the fitted curve's residual at each, labels for evidence, status and equations,
 * option frames for order and forcing, command buttons, a point adjustment frame laid over the
 * chart, and a report printer lent to the engine. Each Form control goes through FormBinder, so a
 * click writes the user's change into the Form and then runs the matching AssistedCalibration
 * handler through the binder's runner. The chart and the table are not Form controls; a custom
 * renderer redraws them only when cal.graphRevision changes. The chart's own signals reach the
 * engine through b.act.
 */
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QObject>
#include <QTableWidget>
#include <QWidget>
#include <memory>

#include "calibration/EvidenceText.h"
#include "engine/Engine.h"
#include "groups/NumberText.h"
#include "ui/CalibrationGraph.h"
#include "ui/Captions.h"
#include "ui/FormBinder.h"
#include "ui/LoggerText.h"
#include "ui/QtReportPrinter.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// The point adjustment frame, over the lower part of the graph.
void buildPointAdjustment(Engine& e, FormBinder& b, QWidget* page) {
    // The handlers below capture these references, so the engine must outlive every widget built
    // here.
    Form& f = e.form;
    AssistedCalibration& cal = e.assisted;
    QGroupBox* frame = b.frame(f.frmDPAdjust, "frmDPAdjust", page, {40, 200, 400, 168});
    // This must be set before the first render(), because frame()'s renderer reads
    // autoFillBackground when it builds the style sheet; the filled frame covers the part of the
    // graph beneath it.
    frame->setAutoFillBackground(true);
    // These captions are plain labels that no renderer touches.
    FixedCaption(frame, QStringLiteral("X:"), {16, 32, 24, 22});
    b.textBox(f.txtDPx, "txtDPx", frame, {44, 30, 130, 26});
    b.label(f.lblDPxUnit, "lblDPxUnit", frame, {180, 32, 60, 22});
    FixedCaption(frame, QStringLiteral("Y:"), {16, 66, 24, 22});
    b.textBox(f.txtDPy, "txtDPy", frame, {44, 64, 130, 26});
    b.label(f.lblDPyUnit, "lblDPyUnit", frame, {180, 66, 60, 22});
    b.button(f.butDeleteDP, "butDeleteDP", frame, {12, 112, 140, 40},
             [&cal] { cal.butDeleteDP_Click(); });
    b.button(f.butSetNewVaule, "butSetNewVaule", frame, {160, 112, 130, 40},
             [&cal] { cal.butSetNewVaule_Click(); });
    b.button(f.butCancelDPAdj, "butCancelDPAdj", frame, {298, 112, 90, 40},
             [&cal] { cal.butCancelDPAdj_Click(); });
}

// The points with the curve's residual at each: which point the equation misses, and by how much.
QTableWidget* buildPointTable(QWidget* panel) {
    // The table has four columns (point number, X, Y in engineering units, residual);
    // fillPointTable sets the row count.
    auto* table = new QTableWidget(0, 4, panel);
    table->setObjectName(QStringLiteral("tblFitPoints"));
    table->setGeometry(4, 262, 284, 118);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(28);
    // The first three columns take 34 + 66 + 72 = 172 pixels, and the last one stretches over the
    // rest of the table's 284-pixel width, with no horizontal scroll bar.
    table->setColumnWidth(0, 34);
    table->setColumnWidth(1, 66);
    table->setColumnWidth(2, 72);
    return table;
}

void fillPointTable(QTableWidget* table, const Engine& e) {
    const AssistedCalibration& cal = e.assisted;
    const Form& f = e.form;
    // The headers are set again on every fill, because the X caption comes from Label13 and the
    // units from txtEngUnits, and both can change. The units are logger text, so they are decoded
    // with FromLoggerText and trimmed.
    table->setHorizontalHeaderLabels(
        {QStringLiteral("DP#"), QString::fromStdString(f.Label13.caption),
         FromLoggerText(f.txtEngUnits.text).trimmed(), QStringLiteral("Residual")});
    // Residuals are computed only when graph.fitOf(2) reports ok; otherwise an empty FitQuality
    // leaves every residual cell blank.
    const bool fitted = cal.graph.fitOf(2).ok();
    const FitQuality quality = fitted ? cal.Quality() : FitQuality{};
    // setItem replaces the item already in a cell, so refilling does not pile items up.
    table->setRowCount(cal.PointCount);
    // Points are numbered from 1 and rows from 0. With PointCount 3, points 1..3 fill rows 0..2,
    // and a point with no residual at index point-1 gets an empty cell.
    for (int point = 1; point <= cal.PointCount; ++point) {
        const auto i = static_cast<size_t>(point - 1);
        const QString residual =
            i < quality.residuals.size()
                ? QString::fromStdString(SignificantText(quality.residuals[i], 4))
                : QString();
        const QString cells[] = {QString::number(point),
                                 QString::fromStdString(NumberText(cal.graph.DataCell(point, 0))),
                                 QString::fromStdString(NumberText(cal.graph.DataCell(point, 1))),
                                 residual};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(column == 0 ? Qt::AlignCenter
                                               : Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(point - 1, column, item);
        }
    }
}

}  // namespace

QWidget* buildGraphPage(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    AssistedCalibration& cal = e.assisted;

    // The panel covers the whole page and is filled for the same reason as the point adjustment
    // frame.
    QGroupBox* panel =
        b.frame(f.frmGraphPage, "frmGraphPage", page, {0, 0, page->width(), page->height()});
    panel->setAutoFillBackground(true);

    auto* chart = new CalibrationGraph(panel);
    chart->setObjectName(QStringLiteral("CalibrationGraph"));
    chart->setGeometry(4, 8, 462, 250);
    QTableWidget* table = buildPointTable(panel);
    // The chart and the table draw the engine's graph again after each change of it.
    auto drawn = std::make_shared<int>(-1);
    b.addRenderer([chart, table, &e, &cal, drawn] {
        // render() runs after every action, so most calls end here and only a new graph revision
        // costs a redraw.
        if (*drawn == cal.graphRevision) return;
        *drawn = cal.graphRevision;
        chart->draw(cal.graph);
        fillPointTable(table, e);
    });
    // The text is copied into the action as a std::string, so the action does not depend on the
    // signal's argument.
    QObject::connect(chart, &CalibrationGraph::PositionText, chart, [&b, &cal](const QString& t) {
        b.act([&cal, text = t.toStdString()] { cal.PositionText(text); });
    });
    // CurveClick's double argument is dropped; the engine handler takes none.
    QObject::connect(chart, &CalibrationGraph::CurveClick, chart,
                     [&b, &cal](double) { b.act([&cal] { cal.CurveClick(); }); });
    // Word wrap and top alignment keep the evidence text inside its 172 by 80 box.
    QLabel* evidence = b.label(f.lblFitEvidence, "lblFitEvidence", panel, {294, 262, 172, 80});
    evidence->setWordWrap(true);
    evidence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* status = b.label(f.lblFitStatus, "lblFitStatus", panel, {294, 342, 172, 38});
    status->setWordWrap(true);
    b.label(f.lblNewEquation, "lblNewEquation", panel, {6, 382, 626, 15});
    b.label(f.lblOldEquation, "lblOldEquation", panel, {6, 397, 626, 15});
    b.label(f.lblClickHint, "lblClickHint", panel, {6, 412, 460, 15});

    // The chart ends at 4 + 462 = 466, so x = 472 leaves a 6-pixel gap, and w reaches to 6 pixels
    // from the page's right edge; on a 640-pixel page, w = 162.
    const int x = 472;
    const int w = page->width() - x - 6;
    QGroupBox* order = b.frame(f.fraOrder, "fraOrder", panel, {x, 8, w, 94});
    // Each option receives the whole group, so clicking one clears the others in the Form before
    // its handler runs.
    const std::vector<OptionButton*> orders{&f.opt1stOrder, &f.opt2ndOrder, &f.opt3rdOrder};
    b.option(f.opt1stOrder, "opt1stOrder", order, {12, 22, w - 20, 22}, orders,
             [&cal] { cal.opt1stOrder_Click(); });
    b.option(f.opt2ndOrder, "opt2ndOrder", order, {12, 44, w - 20, 22}, orders,
             [&cal] { cal.opt2ndOrder_Click(); });
    b.option(f.opt3rdOrder, "opt3rdOrder", order, {12, 66, w - 20, 22}, orders,
             [&cal] { cal.opt3rdOrder_Click(); });
    QGroupBox* force = b.frame(f.fraForce, "fraForce", panel, {x, 106, w, 52});
    // Yes and No exclude each other in the same way; both can also be clear, since the Form
    // decides.
    const std::vector<OptionButton*> forcing{&f.optForceYes, &f.optForceNo};
    b.option(f.optForceYes, "optForceYes", force, {12, 24, 60, 22}, forcing,
             [&cal] { cal.optForceYes_Click(); });
    b.option(f.optForceNo, "optForceNo", force, {80, 24, 60, 22}, forcing,
             [&cal] { cal.optForceNo_Click(); });

    // Each button's handler runs through the binder's runner, which renders afterwards.
    b.button(f.Command9, "Command9", panel, {x, 166, w, 32}, [&cal] { cal.Command9_Click(); });
    b.button(f.Command8, "Command8", panel, {x, 202, w, 32}, [&cal] { cal.Command8_Click(); });
    b.button(f.butPrintCalGraph, "butPrintCalGraph", panel, {x, 238, w, 32},
             [&cal] { cal.butPrintCalGraph_Click(); });
    b.button(f.butSaveCalGraphPdf, "butSaveCalGraphPdf", panel, {x, 274, w, 32},
             [&cal] { cal.butSaveCalGraphPdf_Click(); });
    b.button(f.Command7, "Command7", panel, {x, 330, w, 44}, [&cal] { cal.Command7_Click(); });

    // This frame is created after the chart, so as a later sibling it is drawn over the chart's
    // lower part.
    buildPointAdjustment(e, b, panel);

    // The report's printer lives as long as the page; the engine only borrows it.
    auto* printer = new QtReportPrinter(panel);
    cal.printer = printer;
    // The engine's pointer is cleared only if it still holds this printer, so a printer that
    // replaced it is left alone; then this printer is deleted.
    QObject::connect(panel, &QObject::destroyed, [printer, &cal] {
        if (cal.printer == printer) cal.printer = nullptr;
        delete printer;
    });
    return panel;
}

}  // namespace kv
