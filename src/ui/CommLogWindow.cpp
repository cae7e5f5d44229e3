/*
 * A non-modal dialog that shows the communication log's text in a read-only, fixed-width view.
 * While the window is visible, a timer polls the log every kRefreshMs. refresh() redraws only when
 * the log's revision differs from the one last drawn, and it keeps the user's scroll position
 * unless the view was already at the end. Showing the window draws the log, jumps to the newest
 * entry and starts the timer; hiding it stops the timer. Saving asks for a file name and passes it
 * to saveTo, which reports a failure in a warning box that does not block.
 */
#include "ui/CommLogWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "link/CommLog.h"

namespace kv {

// log_ is a reference, so the log must outlive this window.
CommLogWindow::CommLogWindow(CommLog& log, QWidget* parent) : QDialog(parent), log_(log) {
    setObjectName(QStringLiteral("CommLogWindow"));
    setWindowTitle(QStringLiteral("Communication log"));
    setModal(false);
    resize(760, 420);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("txtCommLog"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* save = new QPushButton(QStringLiteral("Save..."), this);
    save->setObjectName(QStringLiteral("btnSaveLog"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("btnClearLog"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(save, &QPushButton::clicked, this, &CommLogWindow::save);
    connect(clear, &QPushButton::clicked, this, &CommLogWindow::clearLog);
    // Close only hides the dialog: the view and its text survive for the next opening, and
    // hideEvent stops the polling.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    // The timer is not started here; showEvent starts it, so a window that was never shown never
    // polls.
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &CommLogWindow::refresh);
}

void CommLogWindow::refresh() {
    // shown_ starts at UINT64_MAX, so the first call draws for any other revision. For example,
    // with revision 0 the two values differ, the text is drawn and shown_ becomes 0.
    if (log_.revision() == shown_) return;
    shown_ = log_.revision();
    QScrollBar* bar = view_->verticalScrollBar();
    // Follow the newest entries unless the user scrolled back to read.
    const bool atEnd = bar->value() >= bar->maximum();
    const int kept = bar->value();
    view_->setPlainText(QString::fromStdString(log_.text()));
    if (atEnd) {
        showNewest();
    } else {
        // If the new text is shorter (after a clear, for instance), the scroll bar clamps the kept
        // value to its new maximum.
        bar->setValue(kept);
    }
}

void CommLogWindow::showNewest() {
    // The cursor at the end keeps the newest line in view also when the view is laid out only
    // after this (a window being shown); the scroll bar's range alone is not known yet then.
    view_->moveCursor(QTextCursor::End);
    view_->ensureCursorVisible();
    // This also covers the case where the layout is already known and the bar's maximum is final.
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

void CommLogWindow::save() {
    // The suggested file lies in the home folder and is named with the local time in
    // yyyyMMdd-HHmmss form, so that two saves made at least a second apart get different names.
    const QString suggested = QDir::home().filePath(
        QStringLiteral("keldervox-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save communication log"), suggested,
                                     QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (file.isEmpty()) return;
    saveTo(file);
}

bool CommLogWindow::saveTo(const QString& file) {
    // An empty result means success; otherwise its text is shown in the message.
    const auto error = log_.saveTo(file.toStdString());
    if (!error) return true;
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Communication log"),
        QStringLiteral("The log could not be written to\n%1\n%2\nAn earlier file of that name "
                       "is unchanged.")
            .arg(file, QString::fromStdString(error->text)),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("CommLogSaveError"));
    // open() returns at once, without waiting for Ok, and WA_DeleteOnClose frees the box once the
    // user closes it, so saveTo reports false straight away.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

void CommLogWindow::clearLog() {
    log_.clear();
    // The view is redrawn now rather than at the next tick, which may be up to kRefreshMs away.
    refresh();
}

void CommLogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opened, the log shows its newest entries: what a technician looks for is what just
    // happened.
    refresh();
    showNewest();
    // The second call runs after the pending layout has been processed, when the scroll range is
    // final.
    QTimer::singleShot(0, this, &CommLogWindow::showNewest);
    timer_.start();
}

void CommLogWindow::hideEvent(QHideEvent* event) {
    // The timer is stopped first, so that no refresh runs on a hidden window.
    timer_.stop();
    QDialog::hideEvent(event);
}

}  // namespace kv
