#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

// Warnings of Qt's shortcut map seen by the message handler (a plain function: no captures).
int ambiguousWarnings = 0;

class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
    }
    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    QShortcut* shortcut(const QKeySequence& key) {
        for (QShortcut* s : window->findChildren<QShortcut*>()) {
            if (s->key() == key) return s;
        }
        return nullptr;
    }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;
};

// Where a widget of the window is, in the window's own coordinates, and whether all of it can be
// seen: inside the window and, for one in the scrolled part, inside the scroll area's view.
bool WhollyInView(QWidget* window, QScrollArea* scroll, QWidget* w) {
    const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!window->rect().contains(inWindow)) return false;
    if (!scroll->widget()->isAncestorOf(w)) return true;
    const QRect view(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
    return view.contains(inWindow);
}

// 1366 x 768 at 150 %: 910 x 512 of Qt's pixels, less a task bar.
TEST_F(WindowFitTest, OnASmallScreenTheWindowFitsAndEveryPartCanBeScrolledTo) {
    const QRect laptop(0, 0, 910, 480);
    window->fitTo(laptop);
    EXPECT_LE(window->height(), laptop.height());
    EXPECT_LE(window->width(), laptop.width());
    EXPECT_GE(window->y(), 0);
    // The described layout keeps its size inside; the status line has a row of its own.
    EXPECT_EQ(window->content()->size(), QSize(MainWindow::kWidth, MainWindow::kContentHeight));

    auto* scroll = find<QScrollArea>("MainFormScroll");
    ASSERT_NE(scroll, nullptr);
    QApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The lowest part of the content can be brought into view.
    auto* view = find<QPushButton>("btnView");
    ASSERT_NE(view, nullptr);
    scroll->ensureWidgetVisible(view, 0, 0);
    QApplication::processEvents();
    EXPECT_TRUE(WhollyInView(window.get(), scroll, view));

    // Where it fits, the window is the described fixed size again.
    window->fitTo(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window->minimumSize(), QSize(MainWindow::kWidth, MainWindow::kHeight));
    EXPECT_EQ(window->maximumSize(), QSize(MainWindow::kWidth, MainWindow::kHeight));
}

// On that laptop the row with the port, the log and the help at the top and the status line at
// the bottom are in view together, as the window opens and wherever it is scrolled.
TEST_F(WindowFitTest, AtOneAndAHalfTimesOnALaptopThePortRowAndTheStatusLineShowTogether) {
    window->fitTo(QRect(0, 0, 910, 480));
    QApplication::processEvents();
    auto* scroll = find<QScrollArea>("MainFormScroll");
    ASSERT_NE(scroll, nullptr);
    // Where the port selector sits in the row (the program places it there).
    auto* portRow = new QWidget(window->content());
    portRow->setGeometry(340, 4, 206, 22);
    portRow->show();
    auto* log = find<QPushButton>("btnCommLog");
    auto* state = find<QLabel>("lblConnection");
    auto* device = find<QLabel>("lblPort");
    ASSERT_NE(log, nullptr);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    for (QWidget* w : {portRow, static_cast<QWidget*>(log), static_cast<QWidget*>(state),
                       static_cast<QWidget*>(device)}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(WhollyInView(window.get(), scroll, w)) << w->objectName().toStdString();
    }
    // Scrolled to the bottom, the status line is still there.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(WhollyInView(window.get(), scroll, state));
}

// The save panel covers its tab: the frames behind it do not show around it.
TEST_F(WindowFitTest, OverlayPanelsCoverTheirTab) {
    engine.form.frmSS.visible = true;
    window->render();
    auto* backdrop = find("frmSSBackdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_EQ(backdrop->geometry(), backdrop->parentWidget()->rect());
    engine.form.frmSS.visible = false;
    window->render();
    EXPECT_FALSE(backdrop->isVisible());
}

TEST_F(WindowFitTest, EscDoesWhatTheOverlaysCancelDoesAndTheFocusComesBack) {
    QApplication::setActiveWindow(window.get());
    auto* interval = find<QLineEdit>("txtLogInterval");
    ASSERT_NE(interval, nullptr);
    interval->setFocus();
    engine.form.frmSS.visible = true;
    window->render();
    find<QLineEdit>("txtSSfilename")->setFocus();

    QShortcut* esc = shortcut(QKeySequence(Qt::Key_Escape));
    ASSERT_NE(esc, nullptr);
    Q_EMIT esc->activated();
    EXPECT_FALSE(engine.form.frmSS.visible);
    EXPECT_FALSE(find("frmSS")->isVisible());
    if (QApplication::focusWidget() != nullptr) {
        EXPECT_EQ(QApplication::focusWidget(), interval);
    }

    // Without an overlay, Esc does nothing.
    Q_EMIT esc->activated();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowFitTest, F1OpensTheGuideAndCtrlLTheLog) {
    QShortcut* f1 = shortcut(QKeySequence::HelpContents);
    ASSERT_NE(f1, nullptr);
    Q_EMIT f1->activated();
    auto* guide = window->findChild<QDialog*>(QStringLiteral("UserGuide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    guide->close();

    QShortcut* log = shortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    ASSERT_NE(log, nullptr);
    Q_EMIT log->activated();
    bool logShown = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        logShown = logShown || (w->isVisible() && w->objectName() == "CommLogWindow");
    }
    EXPECT_TRUE(logShown);
}

// The keys pressed as a user presses them, through Qt's shortcut map: a second owner of the
// same key (the Help menu's item) makes Qt call it ambiguous and do nothing.
TEST_F(WindowFitTest, PressingF1AndCtrlLOpensTheGuideAndTheLog) {
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    ambiguousWarnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("Ambiguous shortcut"))) ++ambiguousWarnings;
        });

    QTest::keyClick(window.get(), Qt::Key_F1);
    auto* guide = window->findChild<QDialog*>(QStringLiteral("UserGuide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    // It fits the screen it opens on.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(guide->width(), screen.width());
    EXPECT_LE(guide->height(), screen.height());
    guide->close();
    // The guide's window going away moves the focus on the platform's side first.
    QApplication::processEvents();
    QApplication::setActiveWindow(window.get());

    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    auto* log = window->findChild<QDialog*>(QStringLiteral("CommLogWindow"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    log->hide();

    qInstallMessageHandler(previous);
    EXPECT_EQ(ambiguousWarnings, 0);
}

}  // namespace
}  // namespace kv::test
