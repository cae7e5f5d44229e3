#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QChart>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <filesystem>
#include <memory>

#include "QtApp.h"
#include "calibration/AssistedCalibration.h"
#include "groups/NumberText.h"
#include "support/VirtualLoggerRig.h"
#include "ui/CalibrationGraph.h"
#include "ui/MainWindow.h"
#include "ui/QtReportPrinter.h"

namespace kv::test {
namespace {

sim::LoggerConfig sensorConfig() {
    sim::LoggerConfig c;
    c.readingPeriodMs = 200;
    c.offsetMv = 25;
    c.mvPerUnit = 2.4;
    return c;
}

// The assisted calibration as a user goes through it in the window, against the virtual
// logger's sensor: the creator with live readings, the graph page, a picked point, the report.
// KV_SCREENSHOT_DIR=folder keeps the pictures and the PDF.
class AssistedCalibrationPanelTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    AssistedCalibrationPanelTest() : VirtualLoggerRig(sensorConfig()) {}

    void SetUp() override {
        qtApp();
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        f.tabControl.tab = 2;
        run(200);
        f.cmbCurveNum.listIndex = 3;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
        f.txtTitle.text = "Nitrate Probe 7";
        f.txtEngUnits.text = "ppm";
        f.Label1.caption = "ppm";
        window->render();
    }
    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    void click(const char* button) {
        auto* b = find<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isVisible()) << button;
        b->click();
    }
    void measure(double solution, const char* concentration) {
        logger.setSolution(solution);
        run(1000);
        window->render();
        f.Text10.text = concentration;
        click("butDatapoint");
    }
    QString picture(const char* name) const {
        const QByteArray dir = qgetenv("KV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return {};
        return QString::fromUtf8(dir) + "/calibration-" + name;
    }
    void snapshot(const char* name) {
        window->render();
        // The chart lays itself out in posted events.
        QCoreApplication::processEvents();
        const QString path = picture(name);
        if (!path.isEmpty()) window->grab().save(path + ".png");
    }

    Form& f = engine.form;
    std::unique_ptr<MainWindow> window;
};

TEST_F(AssistedCalibrationPanelTest, AWholeCalibrationInTheWindow) {
    // The tab shows the quick calibration first; the group editor lies beneath it.
    click("CommandQC3");
    window->render();
    click("Command1");
    window->render();
    ASSERT_TRUE(find("frmDataPointCreator")->isVisible());
    EXPECT_TRUE(find<QLineEdit>("txtSensorReading")->isReadOnly());
    EXPECT_FALSE(find<QLineEdit>("txtSensorReading")->hasFrame());

    // Concentrations as a laboratory's standards are labelled: near, not on, the sensor's line.
    measure(50, "51");
    measure(400, "398");
    measure(150, "152");
    measure(900, "897");
    f.txtSensorReading.text.clear();
    logger.setSolution(700);
    run(1000);
    f.Text10.text = "703";
    snapshot("creator");
    EXPECT_EQ(find<QLineEdit>("txtSensorReading")->text(), "1705");
    click("butDatapoint");
    EXPECT_EQ(engine.assisted.PointCount, 5);

    click("butCreateCurve");
    window->render();
    ASSERT_TRUE(find("frmGraphPage")->isVisible());
    auto* chart = find<CalibrationGraph>("CalibrationGraph");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->points().size(), 5u);
    EXPECT_FALSE(chart->curve().empty());
    EXPECT_TRUE(find<QRadioButton>("opt3rdOrder")->isChecked());
    // The evidence beside the curve: each point's residual, R² and the standard error, the new
    // equation and the one it replaces.
    auto* table = find<QTableWidget>("tblFitPoints");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Residual");
    EXPECT_EQ(table->item(0, 1)->text().toStdString(),
              NumberText(engine.assisted.graph.DataCell(1, 0)));
    EXPECT_EQ(find<QLabel>("lblFitEvidence")->text().left(4), QString::fromUtf8("R² ="));
    EXPECT_NE(table->item(1, 3)->text(), "0");  // the first point is forced: 0
    EXPECT_TRUE(find<QLabel>("lblOldEquation")->text().startsWith("Before:  ppm = "));
    EXPECT_TRUE(find<QLabel>("lblNewEquation")->text().startsWith("New:  ppm = "));
    snapshot("graph");
    // Every axis number reads whole at the window's own size: none cut to "...".
    for (QAbstractAxis* axis : chart->chart()->axes()) {
        EXPECT_FALSE(axis->labelsTruncated()) << axis->alignment();
    }

    // The print dialog offers the document's name as a PDF's file name: no folders in it.
    QPrinter printer;
    QtReportPrinter::preparePrinter(printer, engine.assisted.BuildReport());
    EXPECT_FALSE(printer.docName().isEmpty());
    EXPECT_FALSE(printer.docName().contains('/'));
    EXPECT_FALSE(printer.docName().contains(':'));

    // A click on the curve at the third point opens its adjustment.
    const QPointF at = chart->positionOf(
        {engine.assisted.graph.DataCell(3, 0), engine.assisted.graph.DataCell(3, 1)});
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &press);
    window->render();
    EXPECT_EQ(engine.assisted.SelPoint, 3);
    ASSERT_TRUE(find("frmDPAdjust")->isVisible());
    EXPECT_EQ(find<QGroupBox>("frmDPAdjust")->title(), "Delete or Adjust Data Point # 3");
    snapshot("adjust");
    click("butCancelDPAdj");

    // The report, as "Save Graph as PDF" writes it.
    const std::filesystem::path pdf =
        picture("report").isEmpty()
            ? std::filesystem::temp_directory_path() / "kv-calibration-report.pdf"
            : std::filesystem::path(picture("report").toStdString() + ".pdf");
    std::filesystem::remove(pdf);
    engine.assisted.SaveGraphPdf(pdf.string());
    QFile written(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), "%PDF");
    // The same pages as pictures, for a look where no PDF viewer is at hand.
    if (!picture("report").isEmpty()) {
        const CalibrationReport report = engine.assisted.BuildReport();
        for (int page = 0; page < QtReportPrinter::pageCount(report); ++page) {
            QtReportPrinter::pagePicture(report, page, 110)
                .save(picture("report") + "-page" + QString::number(page + 1) + ".png");
        }
    }
    EXPECT_EQ(engine.assisted.graph.title, "Group # 4 - Nitrate Probe 7");

    click("Command7");
    ASSERT_TRUE(settle());
    window->render();
    EXPECT_FALSE(find("frmDataPointCreator")->isVisible());
    EXPECT_FALSE(find("frmGraphPage")->isVisible());
    EXPECT_EQ(f.txtOrder1.back, kInStep);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    snapshot("accepted");
}

}  // namespace
}  // namespace kv::test
