/*
 * Shows the program's message boxes and file dialogs with Qt widgets, modal to parent_, and turns
 * the clicked button back into a Dialogs::Answer. When answerWithoutAsking is set, no window
 * opens. Each box is written to standard error as one line and gets its cautious answer, and each
 * file dialog returns no file. The static helpers prepare what the dialogs show: line breaks in
 * the text, a default title, Qt's filter syntax and a width that fits the title. messageBox is
 * messageBoxWithDetails with empty details.
 */
#include "ui/QtDialogs.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <iostream>

namespace kv {

namespace {

const char* const kProgramName = "Keldervox GUI";

}  // namespace

// "\r\n" is replaced before lone '\r', so a Windows line ending becomes one line break. In the
// other order it would become "\n\n", a blank line.
QString QtDialogs::boxText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString QtDialogs::boxTitle(const std::string& title) {
    return title.empty() ? QString::fromLatin1(kProgramName) : QString::fromStdString(title);
}

// The filter alternates description and patterns between '|'. For example, "Text
// (*.txt)|*.txt|Data|*.dat;*.csv|" splits into five parts. The loop takes pairs 0–1 and 2–3 and
// drops the lone trailing part, giving "Text (*.txt);;Data (*.dat *.csv)".
QString QtDialogs::qtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QString patterns = parts.at(i + 1).trimmed();
        // A pair with both halves empty, as between two "||", makes no entry.
        if (description.isEmpty() && patterns.isEmpty()) continue;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses; add them when the description has none.
        entries << (description.contains(QLatin1Char('('))
                        ? description
                        : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return entries.join(QLatin1String(";;"));
}

// The estimate is the bold text's advance scaled by 5/4, plus the title-bar extras. For example, a
// title 200 pixels wide needs 200 * 5 / 4 + 160 = 410.
int QtDialogs::titleWidth(const QString& title, const QFont& font) {
    // The title bar's own font is a little larger than the box's; the icon and the close,
    // minimise and maximise buttons take about this much beside it.
    constexpr int kTitleBarExtras = 160;
    QFont titleFont = font;
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + kTitleBarExtras;
}

Dialogs::Answer QtDialogs::messageBox(const std::string& text, const std::string& title,
                                      Buttons buttons, Icon icon) {
    return messageBoxWithDetails(text, title, buttons, icon, {});
}

Dialogs::Answer QtDialogs::messageBoxWithDetails(const std::string& text, const std::string& title,
                                                 Buttons buttons, Icon icon,
                                                 const std::string& details) {
    // Newlines become spaces so that each unanswered box is one line on standard error. Ok-only
    // boxes answer Ok, Yes/No boxes answer No, and every other set answers Cancel.
    if (answerWithoutAsking) {
        std::cerr << "keldervox: " << boxTitle(title).toStdString() << " "
                  << boxText(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString()
                  << std::endl;
        if (buttons == Buttons::Ok) return Answer::Ok;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    QMessageBox box(parent_);
    box.setWindowTitle(boxTitle(title));
    box.setText(boxText(text));
    if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
    // Only Icon::Warning shows an icon; every other value shows none.
    box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    // These stay null except for Buttons::NotFound, so the pointer checks after exec() can match
    // nothing for other button sets.
    QAbstractButton* choosePort = nullptr;
    QAbstractButton* workOffline = nullptr;

    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case Buttons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            // Cancel is the safe answer: a stray Enter must not start another round.
            box.setDefaultButton(QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::NotFound:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            // Enter searches again; Esc and Cancel still end the program as they always did.
            box.setDefaultButton(QMessageBox::Retry);
            box.setEscapeButton(QMessageBox::Cancel);
            // Action-role buttons are not standard buttons, so standardButton() cannot name them.
            // They are matched by pointer after exec().
            choosePort = box.addButton(QStringLiteral("C&hoose Port..."), QMessageBox::ActionRole);
            workOffline = box.addButton(QStringLiteral("Work &Offline"), QMessageBox::ActionRole);
            break;
    }

    // A short text makes a narrow box, and the window manager then cuts its title
    // ("Comm... Error:"). QMessageBox sizes itself from its layout, which every setter above
    // rebuilds: widen the final one.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer takes a new row below everything else and spans all columns. It is zero high
        // with a fixed vertical policy, so it sets only the box's minimum width.
        grid->addItem(new QSpacerItem(titleWidth(box.windowTitle(), box.font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Runs modally and returns only once the box is closed.
    box.exec();
    if (choosePort != nullptr && box.clickedButton() == choosePort) return Answer::ChoosePort;
    if (workOffline != nullptr && box.clickedButton() == workOffline) return Answer::WorkOffline;
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        // Any other result, such as no standard button, gets the same cautious answer as the
        // unattended path.
        default:
            return buttons == Buttons::Ok      ? Answer::Ok
                   : buttons == Buttons::YesNo ? Answer::No
                                               : Answer::Cancel;
    }
}

std::optional<std::string> QtDialogs::openFile(const std::string& title,
                                               const std::string& initialName,
                                               const std::string& filter) {
    // In unattended mode no dialog opens and no file is chosen.
    if (answerWithoutAsking) return std::nullopt;
    const QString chosen = QFileDialog::getOpenFileName(
        parent_, boxTitle(title), QString::fromStdString(initialName), qtFilter(filter));
    // Qt returns an empty string when the dialog is cancelled, so cancelling yields no file.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

std::optional<std::string> QtDialogs::saveFile(const std::string& title,
                                               const std::string& initialName,
                                               const std::string& filter) {
    // This is the same unattended rule as openFile; an empty result from the dialog also means no
    // file.
    if (answerWithoutAsking) return std::nullopt;
    const QString chosen = QFileDialog::getSaveFileName(
        parent_, boxTitle(title), QString::fromStdString(initialName), qtFilter(filter));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

}  // namespace kv
