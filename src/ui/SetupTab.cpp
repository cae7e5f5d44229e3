/*
 * Builds the setup tab: a bold title, a left column of date-and-time, display and logging-interval
 * frames, a right column of backlight, power, voltage and warm-up frames, a hint line, and three
 * buttons that hand off to the settings-save, settings-load and search handlers. The two
 * settings-file panels and the upgrade panel are then built over the same page; each raises
 * itself, so the one built last lies on top. Controls are bound to Form fields through FormBinder.
 * Widgets without a Form binding are kept in step by renderers, which compare each value before
 * setting it so that a pass with nothing changed touches nothing.
 */
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// The "Upgrade Notice" panel lies over the setup tab while a notice or the upgrade is shown. It
// covers the whole tab: a control left clickable at its edge could talk to the loader.
void buildUpgradePanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    UpgradeProcedure& u = e.firmware;
    // This rectangle is only the starting size, because the layout below stretches the panel to
    // the page.
    QGroupBox* panel = b.frame(f.frmUpgrade, "frmUpgrade", page, {0, 0, 556, 370});
    panel->setAutoFillBackground(true);
    // The only widget the page lays out; the others keep their places.
    auto* cover = new QGridLayout(page);
    // With no margins, no strip at the page's edge is left uncovered.
    cover->setContentsMargins(0, 0, 0, 0);
    cover->addWidget(panel, 0, 0);
    QLabel* notice = b.label(f.lblUpgrade, "lblUpgrade", panel, {16, 24, 524, 220});
    // Long notices wrap inside the 524×220 area and start at its top-left corner.
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    b.textBox(
        f.txtHexFilename, "txtHexFilename", panel, {16, 252, 430, 24},
        [&u] { u.txtHexFilename_Change(); }, [&u] { u.txtHexFilename_Enter(); });
    b.button(f.Browse, "Browse", panel, {454, 250, 86, 28}, [&u] { u.Browse_Click(); });
    // The progress label takes the same place as the file-name box.
    QLabel* progress = b.label(f.UpLdWindow, "UpLdWindow", panel, {16, 252, 524, 24});
    progress->setAlignment(Qt::AlignCenter);
    progress->setFrameShape(QFrame::Box);
    // The bar has no FormBinder control of its own; the renderer below copies f.UpLdProgress into
    // it.
    auto* bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("UpLdProgress"));
    bar->setGeometry(16, 284, 524, 22);
    // With a value of 40 and a maximum of 200, the bar reads "40 of 200 records".
    bar->setFormat(QStringLiteral("%v of %m records"));
    b.addRenderer([&f, bar] {
        const ProgressBar& p = f.UpLdProgress;
        // A hidden state equal to the Form's visible flag means the two disagree, so the bar is
        // then shown or hidden to match.
        if (bar->isHidden() == p.visible) bar->setHidden(!p.visible);
        // The maximum is set before the value, because QProgressBar ignores a value outside its
        // current range; a new value above the old maximum would otherwise be lost.
        if (bar->maximum() != p.maximum) bar->setMaximum(p.maximum);
        if (bar->value() != p.value) bar->setValue(p.value);
    });
    // The backup before the erase, on the file page only; it is the engine's choice, not a
    // control of the original panel, so it is drawn from the engine rather than the Form.
    auto* backup = new QCheckBox(
        QStringLiteral("Save all the Keldervox's settings to a file before erasing it"), panel);
    backup->setObjectName(QStringLiteral("chkBackupFirst"));
    backup->setGeometry(16, 280, 524, 22);
    // clicked is emitted only for user clicks, not for setChecked, so the renderer's updates never
    // feed back into the handler.
    QObject::connect(backup, &QCheckBox::clicked, panel, [&b, &u](bool checked) {
        b.act([&u, checked] { u.chkBackupFirst_Click(checked); });
    });
    b.addRenderer([&f, &u, backup] {
        // The checkbox is shown exactly when Browse is, and its check mark mirrors u.backupFirst.
        if (backup->isHidden() == f.Browse.visible) backup->setHidden(!f.Browse.visible);
        if (backup->isChecked() != u.backupFirst) backup->setChecked(u.backupFirst);
    });
    // Where the backup goes, seen before anything is erased: a long path is cut in its middle,
    // where the folder names repeat, and is whole in the tooltip.
    auto* where = new QLabel(panel);
    where->setObjectName(QStringLiteral("lblBackupFile"));
    where->setGeometry(36, 302, 404, 16);
    b.addRenderer([&f, where] {
        const Label& l = f.lblBackupFile;
        if (where->isHidden() == l.visible) where->setHidden(!l.visible);
        const QString full = QString::fromStdString(l.caption);
        const QString shown =
            where->fontMetrics().elidedText(full, Qt::ElideMiddle, where->width());
        if (where->text() != shown) where->setText(shown);
        // The tooltip comes from its own Form field, not from the caption.
        const QString tip = QString::fromStdString(l.tooltip);
        if (where->toolTip() != tip) where->setToolTip(tip);
    });
    b.button(f.butBackupFile, "butBackupFile", panel, {446, 298, 94, 22},
             [&u] { u.butBackupFile_Click(); });
    // Continue and Reconnect share one place, and Abort sits beside them.
    b.button(f.butContinueUpgrade, "butContinueUpgrade", panel, {150, 326, 110, 32},
             [&u] { u.butContinueUpgrade_Click(); });
    b.button(f.butReconnectUpgrade, "butReconnectUpgrade", panel, {150, 326, 110, 32},
             [&u] { u.butReconnectUpgrade_Click(); });
    b.button(f.butAbortUpgrade, "butAbortUpgrade", panel, {296, 326, 110, 32},
             [&u] { u.butAbortUpgrade_Click(); });
    // Raised after the settings-file panels, so it lies on top of them.
    panel->raise();
}

}  // namespace

QWidget* buildSetupTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    SetupOptions& s = e.setup;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabSetup"));

    QLabel* keldervox = b.label(f.lblKeldervox, "lblKeldervox", page, {10, 6, 616, 24});
    keldervox->setAlignment(Qt::AlignCenter);
    // The title's font is its own default font, bold and one point larger.
    QFont bold = keldervox->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    keldervox->setFont(bold);

    // Left column: date and time, display mode, logging interval.
    QGroupBox* dateTime = b.frame(f.fraDateTime, "fraDateTime", page, {10, 36, 300, 112});
    b.option(f.optPCTime, "optPCTime", dateTime, {12, 26, 120, 22},
             {&f.optPCTime, &f.optManualTime}, [&s] { s.optPCTime_Click(); });
    b.option(f.optManualTime, "optManualTime", dateTime, {12, 54, 120, 22},
             {&f.optPCTime, &f.optManualTime}, [&s] { s.optManualTime_Click(); });
    // The time and date labels share their places with the two text boxes that follow.
    b.label(f.timeLabel, "timeLabel", dateTime, {136, 24, 72, 24});
    b.label(f.dateLabel, "dateLabel", dateTime, {136, 52, 72, 24});
    b.textBox(
        f.txtTime, "txtTime", dateTime, {136, 24, 72, 24}, [&s] { s.txtTime_Change(); },
        [&s] { s.txtTime_Enter(); });
    b.textBox(
        f.txtDate, "txtDate", dateTime, {136, 52, 72, 24}, [&s] { s.txtDate_Change(); },
        [&s] { s.txtDate_Enter(); });
    // As wide as the style's smallest push button, inside the frame's border.
    b.button(f.butSendDateTime, "butSendDateTime", dateTime, {212, 36, 80, 32},
             [&s] { s.SendDateTimeNow(); });

    QGroupBox* display = b.frame(f.fraDisplayMode, "fraDisplayMode", page, {10, 154, 300, 60});
    b.option(f.optDateTime, "optDateTime", display, {12, 26, 130, 22},
             {&f.optDateTime, &f.optTitle}, [&s] { s.optDateTime_Click(); });
    b.option(f.optTitle, "optTitle", display, {160, 26, 120, 22}, {&f.optDateTime, &f.optTitle},
             [&s] { s.optTitle_Click(); });

    QGroupBox* interval = b.frame(f.fraLogInterval, "fraLogInterval", page, {10, 220, 300, 90});
    // Pressing Enter in the box and clicking the button both call IntervalEntered, with true from
    // the box and false from the button.
    b.textBox(
        f.txtLogInterval, "txtLogInterval", interval, {12, 26, 96, 26},
        [&s] { s.txtLogInterval_Change(); }, [&s] { s.IntervalEntered(true); });
    b.button(f.Command5, "Command5", interval, {118, 24, 64, 30},
             [&s] { s.IntervalEntered(false); });
    b.label(f.lblIntervalRange, "lblIntervalRange", interval, {12, 60, 280, 22});

    // Right column: backlight, sensor supply, warm-up.
    QGroupBox* backlight = b.frame(f.fraBacklight, "fraBacklight", page, {320, 36, 306, 84});
    b.option(f.optBkLghtMan, "optBkLghtMan", backlight, {12, 26, 130, 22},
             {&f.optBkLghtMan, &f.optSetInterval}, [&s] { s.optBkLghtMan_Click(); });
    b.option(f.optSetInterval, "optSetInterval", backlight, {12, 54, 130, 22},
             {&f.optBkLghtMan, &f.optSetInterval}, [&s] { s.optSetInterval_Click(); });
    b.comboBox(f.cmbBLTime, "cmbBLTime", backlight, {150, 52, 140, 26},
               [&s] { s.cmbBLTime_Click(); });

    QGroupBox* power = b.frame(f.fraBackLightPower, "fraBackLightPower", page, {320, 126, 306, 56});
    b.option(f.optLow, "optLow", power, {12, 24, 120, 22}, {&f.optLow, &f.optHigh},
             [&s] { s.optLow_Click(); });
    b.option(f.optHigh, "optHigh", power, {150, 24, 120, 22}, {&f.optLow, &f.optHigh},
             [&s] { s.optHigh_Click(); });

    QGroupBox* voltage = b.frame(f.fraVoltage, "fraVoltage", page, {320, 188, 306, 58});
    b.comboBox(f.cmbVoltage, "cmbVoltage", voltage, {12, 24, 140, 26},
               [&s] { s.cmbVoltage_Click(); });
    b.label(f.lblVoltageAccuracy, "lblVoltageAccuracy", voltage, {166, 26, 120, 22});

    QGroupBox* warmUp = b.frame(f.fraWarmUp, "fraWarmUp", page, {320, 252, 306, 58});
    b.comboBox(f.cmbWarmUp, "cmbWarmUp", warmUp, {12, 24, 140, 26}, [&s] { s.cmbWarmUp_Click(); });

    QLabel* hint = b.label(f.lblHitEnter, "lblHitEnter", page, {10, 318, 616, 22});
    hint->setAlignment(Qt::AlignCenter);

    // These three buttons call handlers outside SetupOptions, so they capture the whole Engine.
    b.button(f.btnSendAll, "btnSendAll", page, {10, 352, 200, 40},
             [&e] { e.settingsSave.btnSendAll_Click(); });
    b.button(f.Command6, "Command6", page, {218, 352, 200, 40},
             [&e] { e.settingsLoad.Command6_Click(); });
    b.button(f.Command4, "Command4", page, {426, 352, 200, 40},
             [&e] { e.search.Command4_Click(); });

    // The overlay panels are built after the page controls so that raising them puts them above
    // those controls. The upgrade panel is built last and gives the page its only layout, so the
    // page must not already have one.
    buildSettingsSavePanel(e, b, page);
    buildSettingsLoadPanel(e, b, page);
    buildUpgradePanel(e, b, page);
    return page;
}

}  // namespace kv
