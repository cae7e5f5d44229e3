/*
 * Runs the main window on an engine with a fake port, fake dialogs and a virtual clock, and checks
 * the connection widgets: the status line, the communication log window, the port selector,
 * captions at a large font and the help texts. The fixture sets its own organisation and
 * application names before any QSettings use, so the remembered port goes to a test-only store
 * that TearDown clears. The help tests need no window and read the README from the source tree.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "ui/CommLogWindow.h"
#include "ui/HelpMenu.h"
#include "ui/MainWindow.h"
#include "ui/PortSelector.h"

namespace kv::test {
namespace {

class ConnectionWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        QCoreApplication::setOrganizationName(QStringLiteral("keldervox-test"));
        QCoreApplication::setApplicationName(QStringLiteral("connection-widgets"));
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
    }
    // Clears what PortSelector remembered, so no test sees another's choice.
    void TearDown() override { QSettings().clear(); }

    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;
};

TEST_F(ConnectionWidgetsTest, StatusLineShowsTheDeviceAndTheState) {
    window->load();
    auto* device = find<QLabel>("lblPort");
    auto* state = find<QLabel>("lblConnection");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(state, nullptr);
    // The device name comes from the FakePort; a fresh load starts searching at port 1.
    EXPECT_EQ(device->text(), "/dev/fake1");
    EXPECT_EQ(state->text(), "Searching (port 1)");

    // Demo mode is set directly; the Timer1 tick and afterEvent bring it to the status line and
    // the window title.
    engine.DemoMode = true;
    engine.Timer1_Timer();
    window->afterEvent();
    EXPECT_EQ(state->text(), "DEMO MODE (offline, nothing is sent)");
    EXPECT_TRUE(window->windowTitle().endsWith("DEMO MODE"));
}

TEST_F(ConnectionWidgetsTest, LogWindowShowsSavesAndClears) {
    engine.commLog.sent("\rRST\r");
    auto* button = find<QPushButton>("btnCommLog");
    ASSERT_NE(button, nullptr);
    button->click();
    auto* log = window->findChild<CommLogWindow*>();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->isVisible());
    // Carriage returns are shown as <CR>, and each entry starts with its kind padded to the same
    // width.
    EXPECT_TRUE(log->view()->toPlainText().contains("sent    <CR>RST<CR>"));

    engine.commLog.reply("\rRST\r*");
    // The open window shows a new entry only after refresh.
    log->refresh();
    EXPECT_TRUE(log->view()->toPlainText().contains("reply   <CR>RST<CR>*"));
    // Clearing in the window empties the engine's log too, not just the view.
    log->clearLog();
    EXPECT_TRUE(engine.commLog.entries().empty());
    EXPECT_FALSE(log->view()->toPlainText().contains("RST"));
    log->hide();
}

// Opened, the log shows its newest entries, also when it is opened again after more arrived.
TEST_F(ConnectionWidgetsTest, TheLogOpensAtItsNewestEntry) {
    // 400 lines are enough for a scroll bar; without it the maximum would be 0 and the check
    // meaningless.
    for (int i = 0; i < 400; ++i) engine.commLog.sent("GED XA6FBD" + std::to_string(i) + "\r");
    find<QPushButton>("btnCommLog")->click();
    auto* log = window->findChild<CommLogWindow*>();
    ASSERT_NE(log, nullptr);
    QApplication::processEvents();
    QScrollBar* bar = log->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    log->hide();

    // Scrolled to the top and hidden: opening again must return to the newest entry.
    bar->setValue(0);
    for (int i = 0; i < 50; ++i) engine.commLog.reply("later " + std::to_string(i));
    find<QPushButton>("btnCommLog")->click();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The newest entry's line is in view.
    QTextBlock newest = log->view()->document()->lastBlock();
    while (newest.isValid() && newest.text().isEmpty()) newest = newest.previous();
    ASSERT_TRUE(newest.text().contains("later 49")) << newest.text().toStdString();
    QTextCursor at(newest);
    EXPECT_TRUE(log->view()->viewport()->rect().contains(log->view()->cursorRect(at).center()));
    log->hide();
}

// A log that cannot be written says so and why; the older file stays.
TEST_F(ConnectionWidgetsTest, ALogThatCannotBeSavedSaysWhy) {
    engine.commLog.note("something");
    // The log window is found without opening it, so it exists as soon as the main window does.
    auto* log = window->findChild<CommLogWindow*>();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->saveTo(QStringLiteral("/no/such/folder/log.txt")));
    auto* box = log->findChild<QMessageBox*>(QStringLiteral("CommLogSaveError"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("/no/such/folder/log.txt"));
    EXPECT_TRUE(box->text().contains("unchanged"));
    box->close();
}

TEST_F(ConnectionWidgetsTest, PortSelectorRemembersTheChoiceAndReportsIt) {
    QString chosen = QStringLiteral("unset");
    bool accept = true;
    // The callback reports each choice and returns accept; a false return means the choice was not
    // taken.
    PortSelector selector(QString(), [&](const QString& d) {
        chosen = d;
        return accept;
    });
    EXPECT_EQ(selector.itemText(0), "Search all ports");
    EXPECT_EQ(selector.itemText(selector.count() - 1), "Other device...");

    selector.choose(QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(chosen, "/dev/pts/77");
    EXPECT_EQ(PortSelector::remembered(), "/dev/pts/77");
    // A typed device that Qt does not list stays choosable and shown.
    EXPECT_EQ(selector.currentText(), "/dev/pts/77");

    // An empty device is the search over all ports, the first item.
    selector.choose(QString());
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(PortSelector::remembered(), "");
    EXPECT_EQ(selector.currentIndex(), 0);

    // A choice not taken (the user stayed in the demo mode) leaves the earlier one standing.
    accept = false;
    selector.choose(QStringLiteral("/dev/pts/78"));
    // The callback still hears the rejected choice, but neither the memory nor the shown item
    // changes.
    EXPECT_EQ(chosen, "/dev/pts/78");
    EXPECT_EQ(PortSelector::remembered(), "");
    EXPECT_EQ(selector.currentIndex(), 0);
    EXPECT_EQ(selector.currentDevice(), "");
}

// Captions that a 13 pt font used to cut ("Manual Entr", "Auto Shut-Of", "ET Keldervox from a
// FIL") are whole.
TEST_F(ConnectionWidgetsTest, CaptionsFitAtALargeFont) {
    const QFont normal = QApplication::font();
    QFont big = normal;
    big.setPointSize(13);
    QApplication::setFont(big);
    {
        MainWindow large(engine);
        large.show();
        large.render();
        for (const char* name : {"optManualTime", "optSetInterval", "Command6"}) {
            auto* w = large.findChild<QAbstractButton*>(QString::fromLatin1(name));
            if (w == nullptr) {
                ADD_FAILURE() << name << " missing";
                continue;
            }
            // A button narrower than its size hint cuts its caption.
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
        }
    }
    QApplication::setFont(normal);
}

TEST(HelpMenuText, AboutNamesVersionsAndTheGuideReadsWithoutTheResource) {
    qtApp();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.16"));
    const QString about = aboutText();
    EXPECT_TRUE(about.contains("3.16"));
    // qVersion() is the Qt library in use at run time.
    EXPECT_TRUE(about.contains(QString::fromLatin1(qVersion())));
    EXPECT_TRUE(about.contains("MIT licence"));
    // The test program does not carry the README resource: the guide says where to find it.
    EXPECT_TRUE(userGuideMarkdown().contains("README"));
}

// F1 opens at what a user does first, not at building the program; the README's own closing
// is its licence.
TEST(HelpMenuText, TheGuideOpensAtTheFirstStepsAndTheReadmeEndsWithItsLicence) {
    QFile file(QStringLiteral(KV_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    const QString guide = userGuideOf(readme).trimmed();
    EXPECT_TRUE(guide.startsWith(QLatin1String("## First steps"))) << guide.left(80).toStdString();
    EXPECT_FALSE(guide.contains(QLatin1String("cmake -S"))) << "build steps in the guide";
    EXPECT_TRUE(guide.contains(QLatin1String("2 minutes 40 seconds")));
    // The last level 2 heading of the README must be the licence, and nothing after it may point
    // into bench/.
    const qsizetype licence = readme.lastIndexOf(QLatin1String("\n## "));
    EXPECT_TRUE(readme.mid(licence).startsWith(QLatin1String("\n## Licence")));
    EXPECT_FALSE(readme.mid(licence).contains(QLatin1String("bench/")));
}

}  // namespace
}  // namespace kv::test
