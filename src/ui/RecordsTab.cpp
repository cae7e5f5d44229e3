#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include "engine/Engine.h"
#include "qthistory/BackgroundStore.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/RecordImport.h"
#include "records/DownloadImportSource.h"
#include "records/DownloadedTitles.h"
#include "ui/FormBinder.h"
#include "ui/RecordsDatabaseDialog.h"
#include "ui/RecordsViewer.h"
#include "ui/Tabs.h"

namespace kv {

namespace {

// Where "Read twice and compare" is remembered between runs.
constexpr auto kReadTwiceKey = "records/readTwice";

// Where "Keep downloaded records in the database" is remembered between runs.
constexpr auto kKeepInDatabaseKey = "records/keepInDatabase";
// The download's history entry is written by the history's own thread; the import waits for it
// (checking this often, at most this many times) so that it can name the entry.
constexpr int kHistoryWaitMs = 100;
constexpr int kHistoryWaitTries = 50;
constexpr auto kRecordsDatabaseTitle = "Records database:";

std::string Plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The file the download just wrote, added to the window's database; the outcome in `said`, or a
// box when it failed.
void importDownload(Engine& e, QLabel* said) {
    if (e.records.download.DownloadCount == 0) {
        said->setText(QStringLiteral("No records to keep in the database."));
        return;
    }
    auto source = DownloadImportSource(e);
    if (!source) {
        said->setText(
            QStringLiteral("Not kept in the database: the logger's serial number is "
                           "not known."));
        return;
    }
    std::string error;
    const auto address = ParseDatabaseAddress(ChosenDatabase(std::nullopt), error);
    std::optional<RecordImportResult> imported;
    if (address) {
        source->program = "keldervox";
        // Damaged lines are named by the download's own message; they are not imported.
        imported = ImportRecordFile(*address, source->file, *source, {}, error);
    }
    if (!imported) {
        said->setText(QStringLiteral("Not kept in the database (see the message)."));
        e.Msg(error + "\rThe records are in " + source->file + ".", kRecordsDatabaseTitle);
        return;
    }
    said->setText(QString::fromStdString(
        Plural(imported->read, "record", "records") + " of logger " + source->serial +
        " kept in the database (" + std::to_string(imported->added) + " new" +
        (source->cut ? ", marked as cut" : "") + ")."));
}

// Once the history's thread has written what it holds (the download's entry), or after a while.
void importWhenHistoryWritten(Engine& e, QLabel* said, int triesLeft) {
    auto* background = dynamic_cast<BackgroundStore*>(e.history.store);
    if (background != nullptr && background->waiting() > 0 && triesLeft > 0) {
        QTimer::singleShot(kHistoryWaitMs, said, [&e, said, triesLeft] {
            importWhenHistoryWritten(e, said, triesLeft - 1);
        });
        return;
    }
    importDownload(e, said);
}

// "Keep downloaded records in the database": off until the user ticks it, then remembered. Each
// download that ends with a file (complete, or cut and marked so) is imported once it is written.
void buildKeepInDatabase(Engine& e, QWidget* page) {
    auto* keep = new QCheckBox(QStringLiteral("Keep downloaded records in the database"), page);
    keep->setObjectName(QStringLiteral("chkDLDkeepInDatabase"));
    keep->setGeometry(20, 340, 440, 22);
    keep->setChecked(QSettings().value(QLatin1String(kKeepInDatabaseKey), false).toBool());
    QObject::connect(keep, &QCheckBox::toggled, page,
                     [](bool on) { QSettings().setValue(QLatin1String(kKeepInDatabaseKey), on); });
    auto* said = new QLabel(page);
    said->setObjectName(QStringLiteral("lblDLDkept"));
    said->setGeometry(40, 364, 576, 22);
    // The import runs after the event that wrote the file, once the download's end is settled.
    e.records.download.onFileWritten = [&e, keep, said] {
        if (!keep->isChecked()) return;
        QTimer::singleShot(0, said,
                           [&e, said] { importWhenHistoryWritten(e, said, kHistoryWaitTries); });
    };
}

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

    buildKeepInDatabase(e, page);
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
    // A logger's records across every download kept in the database.
    auto* stored = new QPushButton(QStringLiteral("VIEW FROM DATABASE..."), page);
    stored->setObjectName(QStringLiteral("butViewStoredRecords"));
    stored->setGeometry(300, 398, 166, 30);
    QObject::connect(stored, &QPushButton::clicked, page, [page] { browseStoredRecords(page); });
    return page;
}

}  // namespace kv
