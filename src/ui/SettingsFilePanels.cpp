/*
 * Builds the two settings-file panels that lie over the setup page, one for saving the settings
 * and one for loading them. Each control is bound through FormBinder to its Form field, and its
 * events go to the SettingsSave or SettingsLoad handlers held by the Engine. Both panels share one
 * rectangle, fill their own background and raise themselves, so a shown panel hides the page
 * controls beneath it. On the save panel, a renderer moves the descriptor's caption and box so
 * that they sit below the range frame whenever the Form shows that frame.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// Both panels use this one rectangle, so either one covers the same part of the page.
const QRect kPanel{20, 8, 596, 392};
// The descriptor's caption and box: up under the choices with "All Settings", below the range
// and setup-option frames with "Selected Settings".
const QRect kDescriptorCaptionUp{16, 146, 564, 20};
// Each box sits 22 pixels under its caption. The upper pair starts 8 pixels below the frames that
// end at 82+56=138, and the lower pair starts 6 pixels below the range frame, which ends at
// 144+78=222.
const QRect kDescriptorBoxUp{16, 168, 564, 26};
const QRect kDescriptorCaptionDown{16, 228, 564, 20};
const QRect kDescriptorBoxDown{16, 250, 564, 26};

}  // namespace

void buildSettingsSavePanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    // The handlers capture references into the Engine, so the Engine must outlive these widgets.
    SettingsSave& s = e.settingsSave;
    QGroupBox* panel = b.frame(f.frmSS, "frmSS", page, kPanel);
    panel->setAutoFillBackground(true);

    b.label(f.lblSSfile, "lblSSfile", panel, {16, 24, 440, 20});
    b.textBox(
        f.txtSSfilename, "txtSSfilename", panel, {16, 46, 460, 26},
        [&s] { s.txtSSfilename_Change(); }, [&s] { s.txtSSfilename_Enter(); });
    b.button(f.butSSBrowse, "butSSBrowse", panel, {484, 45, 96, 28},
             [&s] { s.butSSBrowse_Click(); });

    QGroupBox* ifExists = b.frame(f.frmSSIfExist, "frmSSIfExist", panel, {16, 82, 270, 56});
    b.option(f.optSSreplace, "optSSreplace", ifExists, {12, 24, 110, 22},
             {&f.optSSreplace, &f.optSSappend}, [&s] { s.optSSreplace_Click(); });
    b.option(f.optSSappend, "optSSappend", ifExists, {140, 24, 110, 22},
             {&f.optSSreplace, &f.optSSappend}, [&s] { s.optSSappend_Click(); });

    QGroupBox* content = b.frame(f.frmSSContent, "frmSSContent", panel, {300, 82, 280, 56});
    b.option(f.Option5, "Option5", content, {12, 24, 120, 22}, {&f.Option5, &f.Option6},
             [&s] { s.Option5_Click(); });
    b.option(f.Option6, "Option6", content, {136, 24, 140, 22}, {&f.Option5, &f.Option6},
             [&s] { s.Option6_Click(); });

    QGroupBox* range = b.frame(f.frmSSRange, "frmSSRange", panel, {16, 144, 270, 78});
    b.comboBox(f.Combo1, "Combo1", range, {20, 24, 70, 26});
    b.comboBox(f.Combo2, "Combo2", range, {160, 24, 70, 26});
    b.label(f.lblSSRange, "lblSSRange", range, {20, 52, 240, 20});

    QGroupBox* setup = b.frame(f.frmSSSetup, "frmSSSetup", panel, {300, 144, 280, 56});
    // These two options get no click handler, so a click on them calls nothing in SettingsSave
    // directly.
    b.option(f.optSSyes, "optSSyes", setup, {12, 24, 80, 22}, {&f.optSSyes, &f.optSSno});
    b.option(f.optSSno, "optSSno", setup, {120, 24, 80, 22}, {&f.optSSyes, &f.optSSno});

    QLabel* caption = b.label(f.Label16, "Label16", panel, kDescriptorCaptionUp);
    QLineEdit* descriptor = b.textBox(f.txtSSwindow, "txtSSwindow", panel, kDescriptorBoxUp);
    b.addRenderer([&f, caption, descriptor] {
        // The Form's visibility of the range frame decides the position, not the widget's.
        // Geometry is set only when it differs, so a pass with nothing changed moves nothing.
        const bool down = f.frmSSRange.visible;
        const QRect& captionAt = down ? kDescriptorCaptionDown : kDescriptorCaptionUp;
        const QRect& boxAt = down ? kDescriptorBoxDown : kDescriptorBoxUp;
        if (caption->geometry() != captionAt) caption->setGeometry(captionAt);
        if (descriptor->geometry() != boxAt) descriptor->setGeometry(boxAt);
    });
    b.label(f.lblSSprogress, "lblSSprogress", panel, {16, 296, 564, 22});

    b.button(f.Command3, "Command3", panel, {150, 340, 110, 34}, [&s] { s.Command3_Click(); });
    b.button(f.butSScancel, "butSScancel", panel, {336, 340, 110, 34},
             [&s] { s.butSScancel_Click(); });
    // Raised above the page controls, which are built before this panel.
    panel->raise();
}

void buildSettingsLoadPanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    SettingsLoad& l = e.settingsLoad;
    QGroupBox* panel = b.frame(f.frmSUF, "frmSUF", page, kPanel);
    panel->setAutoFillBackground(true);

    b.label(f.lblSUFfile, "lblSUFfile", panel, {16, 24, 440, 20});
    b.textBox(
        f.txtSUFfilename, "txtSUFfilename", panel, {16, 46, 460, 26},
        [&l] { l.txtSUFfilename_Change(); }, [&l] { l.txtSUFfilename_Enter(); });
    b.button(f.butSUFBrowse, "butSUFBrowse", panel, {484, 45, 96, 28},
             [&l] { l.butSUFBrowse_Click(); });

    b.label(f.Label19, "Label19", panel, {16, 92, 564, 20});
    QLabel* display = b.label(f.lblSUFxfer, "lblSUFxfer", panel, {16, 114, 564, 28});
    display->setFrameShape(QFrame::Box);
    // Plain text keeps whatever the label is given from being taken as rich text.
    display->setTextFormat(Qt::PlainText);
    b.label(f.lblSUFprogress, "lblSUFprogress", panel, {16, 150, 564, 22});

    // Continue and Cancel take the same places as the save panel's two buttons.
    b.button(f.butContinueSUF, "butContinueSUF", panel, {150, 340, 110, 34},
             [&l] { l.butContinueSUF_Click(); });
    b.button(f.butCancelSUF, "butCancelSUF", panel, {336, 340, 110, 34},
             [&l] { l.butCancelSUF_Click(); });
    panel->raise();
}

}  // namespace kv
