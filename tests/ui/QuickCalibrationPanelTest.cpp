/*
 * Clicks the quick calibration wizard through all four steps on the real window. VirtualLoggerRig
 * supplies the engine, the virtual logger, the fake dialogs, run and settle. The helpers set a
 * widget, then send the signal a user would raise, and run time forward in 100 ms ticks. Each step
 * checks both the widgets and the engine's form state.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "QtApp.h"
#include "support/VirtualLoggerRig.h"
#include "ui/MainWindow.h"
#include "ui/QtReportPrinter.h"

namespace kv::test {
namespace {

// The wizard on its real widgets, clicked through all four steps against the virtual logger on
// virtual time. With KV_SCREENSHOT_DIR set, a picture of each step is saved there.
class QuickCalibrationPanelTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    // Bound at construction to the rig's engine, which exists first because base classes are built
    // before members. The widgets mirror this form state.
    Form& f = engine.form;

    void SetUp() override {
        qtApp();
        logger.config().readingPeriodMs = 100;
        // The logger settings are made before Form_Initialize and Form_Load so the window starts
        // from them. The 10 mV offset is what step 2 reads as the blank: 10, 100 and 1000 on gains
        // 1, 10 and 100.
        logger.config().offsetMv = 10;
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        // Tab 2 holds the wizard, and tab 3 is the AUTO-GAIN tab used in step 1.
        tab(2);
        f.cmbWarmUp.listIndex = 0;  // "1 Second": short ranges
    }

    void tab(int n) {
        f.tabControl.tab = n;
        // The window follows a tab change only after a tick, so 100 ms is run and the work is
        // settled before drawing.
        run(100);
        ASSERT_TRUE(settle());
        window->render();
    }

    template <typename W = QWidget>
    W* find(const char* name) {
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        // A missing widget fails with its name but still returns null.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void click(const char* name) {
        // Renders first so the button's enabled state matches the form before the click.
        window->render();
        find<QPushButton>(name)->click();
    }

    void choose(const char* name, int index) {
        auto* box = find<QComboBox>(name);
        box->setCurrentIndex(index);
        // Qt raises activated only on a user's choice, not on setCurrentIndex, so it is sent by
        // hand.
        box->activated(index);
    }

    void type(const char* name, const QString& text) {
        auto* box = find<QLineEdit>(name);
        box->setText(text);
        // textEdited likewise comes only from typing, not from setText.
        box->textEdited(text);
    }

    // Runs the logger and the ticks until `done`, at most `ms`.
    bool runUntil(const std::function<bool()>& done, int ms) {
        // Checks before each 100 ms step. For example, 20000 ms allows at most 200 steps.
        for (int t = 0; t < ms && !done(); t += 100) run(100);
        window->render();
        return done();
    }

    void snapshot(const char* name) {
        window->render();
        const QByteArray dir = qgetenv("KV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        window->grab().save(QString::fromUtf8(dir) + "/quickcal-" + name + ".png");
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(QuickCalibrationPanelTest, AWholeCalibrationThroughTheButtons) {
    auto* wizard = find<QGroupBox>("FrameQC");
    auto* step = find<QGroupBox>("FrameQCstep");
    auto* main = find<QPushButton>("CommandQC1");
    auto* value = find<QLineEdit>("TextQC1");
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(main->isEnabled());

    // Step 1: the group, and the gains set on the AUTO-GAIN tab.
    choose("cmbQCch", 2);
    ASSERT_TRUE(settle());
    tab(3);
    click("btnOrbelinDefault");
    tab(2);
    window->render();
    EXPECT_EQ(step->title(), "Step 1 of 4");
    EXPECT_EQ(value->text(), "x1, x10, x100");
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("TextQC2")->isVisible());
    EXPECT_EQ(f.CommandQC1.back, kQCLightGreen);
    // The form's kQCLightGreen reaches the widget as this style sheet colour.
    EXPECT_TRUE(main->styleSheet().contains("#80ff80")) << main->styleSheet().toStdString();
    snapshot("step1");

    // Step 2: the blank on every range.
    click("CommandQC1");
    window->render();
    EXPECT_EQ(step->title(), "Step 2 of 4");
    EXPECT_EQ(main->text(), "Gathering Data...");
    EXPECT_TRUE(find<QLineEdit>("TextQC3")->isVisible());
    run(700);
    snapshot("step2");
    ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "OK - PROCEED TO STEP 3"; }, 20000));
    // The fourth entry stays 0.
    EXPECT_EQ(engine.quickCal.Blank, (std::array<double, 4>{10, 100, 1000, 0}));

    // Step 3: the standard and its unit.
    click("CommandQC1");
    window->render();
    EXPECT_EQ(step->title(), "Step 3 of 4");
    EXPECT_EQ(main->text(), "Please make selections...");
    type("TextQC1", "100");
    choose("ComboQCunits", 0);
    ASSERT_TRUE(settle());
    window->render();
    EXPECT_EQ(main->text(), "PROCEED TO STEP 4");
    snapshot("step3");

    // Step 4: the standard, 190 units: 200 mV on gain 1 is too low, 2000 mV on gain 10 is kept.
    logger.setSolution(190);
    click("CommandQC1");
    window->render();
    EXPECT_EQ(step->title(), "Step 4 of 4");
    run(700);
    snapshot("step4");
    ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "FINALIZE CALCULATIONS"; }, 20000));
    // Gain 10 is kept, and its reading of 2000 mV fills TextQC1.
    EXPECT_EQ(engine.sensor.RangeGain, 10);
    EXPECT_EQ(value->text(), "2000");
    snapshot("step4-ready");

    click("CommandQC1");
    ASSERT_TRUE(settle());
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    window->render();
    EXPECT_EQ(step->title(), "Step 1 of 4");
    // What each range was sent, and its report as a PDF.
    auto* results = find<QLabel>("LabelQCResults");
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    // 0.502512 is 1000/1990 rounded, the same value checked on txtOrder1 below.
    EXPECT_TRUE(results->text().contains("Gain 1 (x1):  slope 0.502512"));
    EXPECT_TRUE(find<QPushButton>("CommandQCReport")->isVisible());
    snapshot("completed");
    const QByteArray dir = qgetenv("KV_SCREENSHOT_DIR");
    const std::string pdf = dir.isEmpty() ? ::testing::TempDir() + "/kv-quickcal-report.pdf"
                                          : dir.toStdString() + "/quickcal-report.pdf";
    // Queued for the fake dialogs to hand back as the chosen file when the report is saved.
    dialogs.files.push_back(pdf);
    click("CommandQCReport");
    QFile written(QString::fromStdString(pdf));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << pdf;
    // Every PDF begins with these four bytes.
    EXPECT_EQ(written.read(4), "%PDF");
    if (!dir.isEmpty()) {
        QtReportPrinter::pagePicture(engine.quickCal.BuildReport(), 0, 110)
            .save(QString::fromUtf8(dir) + "/quickcal-report-page1.png");
    }

    // The group editor behind the wizard shows the equation of gain 1 as read back.
    click("CommandQC3");
    window->render();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(find<QLineEdit>("txtOrder1")->text().toStdString(), f.txtOrder1.text);
    // The group editor shows what was read back from the logger, so it must equal the slope in the
    // results label.
    EXPECT_NEAR(BoxNumber(f.txtOrder1.text), 1000.0 / 1990, 1e-6);
    snapshot("advanced");
    click("cmdReturnToQC");
    window->render();
    EXPECT_TRUE(wizard->isVisible());
}

}  // namespace
}  // namespace kv::test
