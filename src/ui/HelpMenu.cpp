/*
 * Builds the main window's Log button and Help drop-down menu, and supplies the texts they show.
 * The user guide is read from the README compiled into the program's resources. userGuideOf cuts
 * it down to the part between its two marker comments, and it is shown as Markdown in a non-modal
 * dialog that deletes itself when closed. The menu actions only display their shortcut keys. Two
 * window-wide QShortcut objects answer F1 and Ctrl+L, and they are routed to the same handlers as
 * the menu entries.
 */
#include "ui/HelpMenu.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "engine/Engine.h"
#include "ui/CommLogWindow.h"
#include "ui/WindowPlacement.h"

namespace kv {

namespace {

// The README is built into the program (the keldervox target's resources).
const char* const kReadme = ":/help/README.md";
// These markers delimit the user's part of the README. userGuideOf searches for them literally, so
// their text must match the README exactly.
const char* const kGuideBegin = "<!-- user-guide -->";
const char* const kGuideEnd = "<!-- /user-guide -->";
constexpr int kGuideWidth = 700;
constexpr int kGuideHeight = 520;
// This is the largest fraction of the screen's available width and height the guide may use,
// applied to each direction separately.
constexpr double kScreenShare = 0.9;

// Each call opens a new guide dialog, and nothing tracks earlier ones, so pressing F1 twice gives
// two dialogs.
void showUserGuide(QWidget* window) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("UserGuide"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Keldervox Tool: user guide"));
    // On a small screen (a laptop at 150 %) the guide takes what there is, not more.
    QSize size(kGuideWidth, kGuideHeight);
    if (const QScreen* screen = window->screen()) {
        // boundedTo takes the smaller value of each dimension. With 1280×720 available the cap is
        // 1152×648 and the dialog stays 700×520; with 800×500 available the cap is 720×450 and the
        // dialog becomes 700×450.
        size = size.boundedTo(screen->availableGeometry().size() * kScreenShare);
    }
    dialog->resize(size);
    placeCentred(dialog, window->window());
    auto* text = new QTextBrowser(dialog);
    // Links in the guide open in the system browser instead of replacing the guide's text.
    text->setOpenExternalLinks(true);
    text->setMarkdown(userGuideMarkdown());
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    dialog->show();
}

}  // namespace

QString userGuideMarkdown() {
    QFile file(QString::fromLatin1(kReadme));
    // When the resource cannot be opened, a plain notice is returned in place of the guide, so the
    // dialog still shows something.
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral(
            "The user guide is not built into this program. It is the README "
            "file that comes with it (/usr/share/doc/keldervox/README.md).");
    }
    return userGuideOf(QString::fromUtf8(file.readAll()));
}

QString userGuideOf(const QString& all) {
    const qsizetype begin = all.indexOf(QLatin1String(kGuideBegin));
    const qsizetype end = all.indexOf(QLatin1String(kGuideEnd));
    // The whole text is returned when either mark is absent or the end mark comes first. Only the
    // first occurrence of each mark is used.
    if (begin < 0 || end < begin) return all;
    // The section starts right after the opening mark, so neither mark appears in the result.
    // Example: with the 19-character opening mark at index 0 and the closing mark at index 40,
    // from is 19 and mid returns the 21 characters between them.
    const qsizetype from = begin + qsizetype(qstrlen(kGuideBegin));
    return all.mid(from, end - from);
}

// %1 is the version set on QCoreApplication, %2 the Qt version compiled against, and %3 the Qt
// library loaded at run time. The multi-argument arg fills all three in one pass.
QString aboutText() {
    return QStringLiteral(
               "<h3>Keldervox Tool %1</h3>"
               "<p>Configures and calibrates a Keldervox field data logger over RS-232.</p>"
               "<p>Built with Qt %2, running on Qt %3.</p>"
               "<p>Copyright &copy; 2026 Keldervox Tool developers. Licensed under the MIT "
               "licence: free to use, copy, change and pass on, with this notice and without "
               "warranty (the LICENSE file, and /usr/share/doc/keldervox/copyright where "
               "installed). Qt is used under the GNU LGPL version 3.</p>")
        .arg(QCoreApplication::applicationVersion(), QStringLiteral(QT_VERSION_STR),
             QString::fromLatin1(qVersion()));
}

// Both widgets are placed at fixed rectangles in the window rather than in a layout. The log
// window is created once here and reused: each click shows it, brings it to the front and gives it
// focus.
void buildHelpButtons(Engine& engine, QWidget* window, QRect logAt, QRect helpAt,
                      std::function<void()> upgradeFirmware, std::function<void()> openHistory) {
    auto* logWindow = new CommLogWindow(engine.commLog, window);
    auto* log = new QPushButton(QStringLiteral("Log"), window);
    log->setObjectName(QStringLiteral("btnCommLog"));
    log->setToolTip(QStringLiteral("Communication log: every line sent and every reply"));
    log->setGeometry(logAt);
    // logWindow is the connection's context, so the connection ends when that window is destroyed.
    QObject::connect(log, &QPushButton::clicked, logWindow, [logWindow] {
        logWindow->show();
        logWindow->raise();
        logWindow->activateWindow();
    });

    auto* help = new QToolButton(window);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->setText(QStringLiteral("Help"));
    help->setPopupMode(QToolButton::InstantPopup);
    help->setGeometry(helpAt);
    auto* menu = new QMenu(help);
    menu->setObjectName(QStringLiteral("mnuHelp"));
    // The menu shows the keys; the window's shortcuts below are the only ones that answer
    // them. Two active owners of one key make Qt call the key ambiguous and do nothing.
    QAction* guide = menu->addAction(QStringLiteral("User guide"));
    guide->setShortcut(QKeySequence::HelpContents);
    guide->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(guide, &QAction::triggered, window, [window] { showUserGuide(window); });
    QAction* logAction = menu->addAction(QStringLiteral("Communication log"));
    logAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    logAction->setShortcutContext(Qt::WidgetShortcut);
    // The menu entry, the Ctrl+L shortcut and the button itself all go through the Log button's
    // click, so every path runs the same show-and-raise code.
    QObject::connect(logAction, &QAction::triggered, log, &QPushButton::click);
    QAction* history = menu->addAction(QStringLiteral("Calibration &history..."));
    history->setObjectName(QStringLiteral("mnuHistory"));
    // The callbacks are moved into connections whose context is window, so they are released when
    // the window is destroyed.
    QObject::connect(history, &QAction::triggered, window, std::move(openHistory));
    menu->addSeparator();
    // Always there, also without a logger and in demo mode: the way back to a logger whose
    // upgrade was cut short, which answers nothing and is never found.
    QAction* upgrade = menu->addAction(QStringLiteral("Upgrade Firmware..."));
    upgrade->setObjectName(QStringLiteral("mnuUpgradeFirmware"));
    QObject::connect(upgrade, &QAction::triggered, window, std::move(upgradeFirmware));
    menu->addSeparator();
    QObject::connect(
        menu->addAction(QStringLiteral("About")), &QAction::triggered, window, [window] {
            QMessageBox::about(window, QStringLiteral("About Keldervox Tool"), aboutText());
        });
    // InstantPopup, set earlier, makes a click on Help open this menu at once, with no separate
    // default action.
    help->setMenu(menu);

    // F1 for the guide and Ctrl+L for the log, from anywhere in the window.
    auto* guideKey = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(guideKey, &QShortcut::activated, window, [window] { showUserGuide(window); });
    auto* logKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window);
    QObject::connect(logKey, &QShortcut::activated, log, &QPushButton::click);
}

}  // namespace kv
