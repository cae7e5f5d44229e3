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
#include <QVBoxLayout>

#include "link/CommLog.h"

namespace kv {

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
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &CommLogWindow::refresh);
}

void CommLogWindow::refresh() {
    if (log_.revision() == shown_) return;
    shown_ = log_.revision();
    QScrollBar* bar = view_->verticalScrollBar();
    // Follow the newest entries unless the user scrolled back to read.
    const bool atEnd = bar->value() >= bar->maximum();
    const int kept = bar->value();
    view_->setPlainText(QString::fromStdString(log_.text()));
    bar->setValue(atEnd ? bar->maximum() : kept);
}

void CommLogWindow::save() {
    const QString suggested = QDir::home().filePath(
        QStringLiteral("keldervox-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save communication log"), suggested,
                                     QStringLiteral("Text files (*.txt);;All files (*)"));
    if (file.isEmpty()) return;
    if (!log_.saveTo(file.toStdString())) {
        QMessageBox::warning(this, QStringLiteral("Communication log"),
                             QStringLiteral("The log could not be written to\n%1").arg(file));
    }
}

void CommLogWindow::clearLog() {
    log_.clear();
    refresh();
}

void CommLogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
    timer_.start();
}

void CommLogWindow::hideEvent(QHideEvent* event) {
    timer_.stop();
    QDialog::hideEvent(event);
}

}  // namespace kv
