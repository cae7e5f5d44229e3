#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include "engine/Engine.h"
#include "records/DownloadedTitles.h"
#include "ui/FormBinder.h"
#include "ui/RecordsViewer.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// Where "Read twice and compare" is remembered between runs.
constexpr auto kReadTwiceKey = "records/readTwice";

// Laid over the lower half of the tab while a download runs; the file name box stays in reach,
// so that a name that could not be written can be corrected before "CANCEL" is pressed again.
void buildDownloadPanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    RecordDownload& d = e.records.download;
    QGroupBox* panel = b.frame(f.frmDLDrunning, "frmDLDrunning", page, {20, 196, 596, 196});
    panel->setAutoFillBackground(true);
    b.textBox(f.txtDLDwindow, "txtDLDwindow", panel, {12, 28, 572, 26});
    b.label(f.lblDLDprogress, "lblDLDprogress", panel, {12, 60, 572, 22});
    QLabel* note = b.label(f.lblDLDnote, "lblDLDnote", panel, {12, 88, 572, 44});
    note->setWordWrap(true);
    b.button(f.butDLDcancel, "butDLDcancel", panel, {248, 144, 100, 36},
             [&d] { d.butDLDcancel_Click(); });
    panel->raise();
}

void buildCautionPanel(Engine& e, FormBinder& b, QWidget* page) {
    Form& f = e.form;
    Records& r = e.records;
    QGroupBox* panel = b.frame(f.frmClrCaution, "frmClrCaution", page, {70, 90, 496, 250});
    panel->setAutoFillBackground(true);
    // Three centred bold lines: a borderless read-only box in the window it was made for.
    auto* caution = new QLabel(panel);
    caution->setObjectName(QStringLiteral("txtClrCaution"));
    caution->setGeometry(16, 20, 464, 130);
    caution->setAlignment(Qt::AlignCenter);
    caution->setWordWrap(true);
    QFont bold = caution->font();
    bold.setBold(true);
    caution->setFont(bold);
    b.addRenderer([caution, &f] { caution->setText(FormBinder::caption(f.txtClrCaution.text)); });
    b.button(f.butDoClrRec, "butDoClrRec", panel, {24, 170, 210, 44},
             [&r] { r.butDoClrRec_Click(); });
    b.button(f.butCancelClrRec, "butCancelClrRec", panel, {262, 170, 210, 44},
             [&r] { r.butCancelClrRec_Click(); });
    panel->raise();
}

}  // namespace

QWidget* buildRecordsTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    Records& r = e.records;
    RecordDownload& d = r.download;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabRecords"));

    // The data file.
    b.label(f.fileLabel, "fileLabel", page, {20, 12, 596, 22});
    b.textBox(
        f.txtfilename, "txtfilename", page, {20, 36, 480, 26}, [&r] { r.txtfilename_Change(); },
        [&r] { r.txtfilename_KeyPress_Enter(); });
    b.button(f.butDLDbrowse, "butDLDbrowse", page, {510, 34, 106, 30},
             [&r] { r.butDLDbrowse_Click(); });
    b.label(f.lblIfExists, "lblIfExists", page, {20, 70, 110, 22});
    const std::vector<OptionButton*> ifExists{&f.OptReplace, &f.OptAppend};
    b.option(f.OptReplace, "OptReplace", page, {134, 70, 100, 22}, ifExists);
    b.option(f.OptAppend, "OptAppend", page, {240, 70, 100, 22}, ifExists);

    // Reading twice: off until the user ticks it, then remembered.
    f.chkDLDverify.value = QSettings().value(QLatin1String(kReadTwiceKey), false).toBool();
    r.chkDLDverify_Click();
    b.checkBox(f.chkDLDverify, "chkDLDverify", page, {380, 70, 236, 22}, [&r, &f] {
        r.chkDLDverify_Click();
        QSettings().setValue(QLatin1String(kReadTwiceKey), f.chkDLDverify.value);
    });
    QLabel* note = b.label(f.lblDLDverifyNote, "lblDLDverifyNote", page, {400, 94, 216, 52});
    note->setWordWrap(true);

    // Which records.
    const std::vector<OptionButton*> choice{&f.ALLRECORDS, &f.SEQUENTIALLY, &f.SELECTEDCURVE};
    b.option(f.ALLRECORDS, "ALLRECORDS", page, {20, 108, 260, 22}, choice,
             [&r] { r.ALLRECORDS_Click(); });
    b.option(f.SEQUENTIALLY, "SEQUENTIALLY", page, {20, 134, 260, 22}, choice,
             [&r] { r.SEQUENTIALLY_Click(); });
    b.option(f.SELECTEDCURVE, "SELECTEDCURVE", page, {20, 160, 200, 22}, choice,
             [&r] { r.SELECTEDCURVE_Click(); });
    b.comboBox(f.cmbCURVE, "cmbCURVE", page, {224, 158, 64, 26}, [&r] { r.cmbCURVE_Click(); });
    b.textBox(f.txtDLtitle, "txtDLtitle", page, {296, 158, 204, 26});

    // Download and deletion.
    b.button(f.DOWNLOAD, "DOWNLOAD", page, {20, 210, 280, 44}, [&d] { d.DOWNLOAD_Click(); });
    b.button(f.CLEAR, "CLEAR", page, {336, 210, 280, 44}, [&r] { r.CLEAR_Click(); });
    b.button(f.butDLDsave, "butDLDsave", page, {20, 266, 280, 36}, [&d] { d.butDLDsave_Click(); });
    QLabel* held = b.label(f.lblDLDheld, "lblDLDheld", page, {312, 266, 304, 36});
    held->setWordWrap(true);

    buildDownloadPanel(e, b, page);
    buildCautionPanel(e, b, page);

    // Any data file, shown in the records viewer.
    auto* view = new QPushButton(QStringLiteral("VIEW RECORDS..."), page);
    view->setObjectName(QStringLiteral("butViewRecords"));
    view->setGeometry(476, 398, 140, 30);
    QObject::connect(view, &QPushButton::clicked, page, [page, &f, &e] {
        browseRecordsViewer(
            page, QString::fromStdString(f.txtfilename.text),
            [&e](const QString& path) { return DownloadedTitles(e, path.toStdString()); });
    });
    return page;
}

}  // namespace kv
