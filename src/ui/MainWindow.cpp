#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "engine/Engine.h"
#include "ui/CalibrationDueLine.h"
#include "ui/HelpMenu.h"
#include "ui/HistoryWindow.h"
#include "ui/Keyboard.h"
#include "ui/PanelBackdrop.h"
#include "ui/StatusLine.h"
#include "ui/Tabs.h"
#include "ui/TextFit.h"
#include "ui/WindowPlacement.h"

namespace kv {

MainWindow::MainWindow(Engine& engine, QWidget* parent)
    : QWidget(parent),
      e_(engine),
      binder_([this](const FormBinder::Action& a) { userAction(a); }),
      ticker_(engine, [this] { afterEvent(); }) {
    setObjectName(QStringLiteral("MainForm"));
    setAutoFillBackground(true);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("MainFormContent"));
    content_->setFixedSize(kWidth, kContentHeight);
    content_->setAutoFillBackground(true);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("MainFormScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(content_);
    scroll_->setAlignment(Qt::AlignCenter);
    statusRow_ = new QWidget(this);
    statusRow_->setObjectName(QStringLiteral("StatusRow"));
    statusRow_->setFixedSize(kWidth, kStatusRowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(statusRow_, 0, Qt::AlignHCenter);
    buildShell();

    render();
    fitToScreen();
}

void MainWindow::fitToScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        setFixedSize(kWidth, kHeight);
        return;
    }
    fitTo(screen->availableGeometry());
}

void MainWindow::fitTo(const QRect& area) {
    // The title bar and frame are the window manager's, known only once shown: leave room.
    constexpr int kFrameAllowance = 32;
    const int roomW = area.width() - kFrameAllowance / 4;
    const int roomH = area.height() - kFrameAllowance;
    if (kWidth <= roomW && kHeight <= roomH) {
        // Where it fits, the window keeps the described fixed size.
        setFixedSize(kWidth, kHeight);
    } else {
        // Where it does not, it fits the screen, scrolls, and may be resized up to its own size.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        setMinimumSize(std::min({kWidth, 320, roomW}), std::min({kHeight, 240, roomH}));
        setMaximumSize(kWidth + bar, kHeight + bar);
        resize(std::min(kWidth + bar, roomW), std::min(kHeight + bar, roomH));
    }
    move(area.center() - rect().center());
    if (y() < area.top() + kFrameAllowance) move(x(), area.top() + kFrameAllowance);
    if (x() < area.left()) move(area.left(), y());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildShell() {
    Form& f = e_.form;

    QLabel* busy = binder_.label(f.Label2, "Label2", content_, {16, 6, 320, 22});
    QFont italic = busy->font();
    italic.setItalic(true);
    busy->setFont(italic);

    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName(QStringLiteral("tabControl"));
    tabs_->setGeometry(8, 30, kWidth - 16, 462);
    tabs_->addTab(buildSetupTab(e_, binder_), QString());
    tabs_->addTab(buildRecordsTab(e_, binder_), QString());
    tabs_->addTab(buildCalibrationTab(e_, binder_), QString());
    tabs_->addTab(buildAutoGainTab(e_, binder_), QString());
    for (int i = 0; i < tabs_->count(); ++i) tabs_->widget(i)->setAutoFillBackground(true);

    // The user's choice of tab goes into the Form; the main tick decides whether it stands.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { userAction([this, index] { e_.form.tabControl.tab = index; }); });
    binder_.addRenderer([this] {
        const TabControl& t = e_.form.tabControl;
        const QSignalBlocker block(tabs_);
        for (int i = 0; i < tabs_->count() && i < static_cast<int>(t.captions.size()); ++i) {
            const QString text =
                withMnemonic(QStringLiteral("tab%1").arg(i),
                             QString::fromStdString(t.captions[static_cast<size_t>(i)]));
            if (tabs_->tabText(i) != text) tabs_->setTabText(i, text);
        }
        if (tabs_->isEnabled() != t.enabled) tabs_->setEnabled(t.enabled);
        // While an upgrade runs the other tabs cannot be chosen: locked, not only sent back.
        const bool upgrading = e_.Upgrade != 0;
        for (int i = 0; i < tabs_->count(); ++i) {
            const bool choosable = !upgrading || i == MainTick::kSetupTab;
            if (tabs_->isTabEnabled(i) != choosable) tabs_->setTabEnabled(i, choosable);
        }
        if (t.tab >= 0 && t.tab < tabs_->count() && tabs_->currentIndex() != t.tab) {
            tabs_->setCurrentIndex(t.tab);
        }
    });

    QLineEdit* debug = binder_.textBox(f.DebugWindow, "DebugWindow", content_, {8, 498, 560, 26});
    debug->setReadOnly(true);
    binder_.button(f.btnView, "btnView", content_, {574, 496, 76, 30},
                   [this] { e_.hidden.btnView_Click(); });

    binder_.addRenderer([this] {
        const Label& main = e_.form.MainForm;
        const QString title = QString::fromStdString(main.caption);
        if (windowTitle() != title) setWindowTitle(title);
        const QColor back = FormBinder::colour(main.back);
        if (palette().color(QPalette::Window) != back) {
            QPalette pal = palette();
            pal.setColor(QPalette::Window, back);
            setPalette(pal);
        }
    });

    // After the title's renderer: demo mode adds its mark to the title.
    buildStatusLine(e_, binder_, statusRow_, {8, 4, kWidth - 16, 22});
    due_ = std::make_unique<CalibrationDueLine>(
        e_, statusRow_->findChild<QLabel*>(QStringLiteral("lblConnection")));
    {
        QSettings settings;
        due_->intervals() = CalibrationIntervals::Load(settings);
    }
    binder_.addRenderer([this] { due_->update(); });
    buildHelpButtons(
        e_, content_, {550, 3, 48, 24}, {602, 3, 48, 24},
        [this] { userAction([this] { e_.firmware.mnuUpgradeFirmware_Click(); }); },
        [this] { openHistory(); });
    installKeyboard(content_);
    for (const char* panel : {"frmSS", "frmSUF", "frmUpgrade", "frmClrCaution"}) {
        coverTabBehind(content_->findChild<QWidget*>(QLatin1String(panel)));
    }
}

void MainWindow::start() {
    QTimer::singleShot(0, this, [this] {
        ticker_.start();
        load();
    });
}

void MainWindow::load() {
    e_.Form_Load();
    afterEvent();
}

void MainWindow::render() {
    binder_.render();
    fitCaptions(content_);
    fitCaptions(statusRow_);
    rendered_ = e_.form;
}

void MainWindow::afterEvent(bool userActed) {
    if (closing_) return;
    if (endingOnSignal_) continueEnding();
    if (closing_) return;
    if (userActed || !rendered_ || !(*rendered_ == e_.form)) render();
    ticker_.followInterval();
    if (e_.quitRequested) {
        closing_ = true;
        // Closing from inside a tick or a nested box loop: let the running handler return first.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::userAction(const FormBinder::Action& action) {
    if (closing_) return;
    action();
    afterEvent(true);
}

void MainWindow::tick1() {
    if (closing_) return;
    ticker_.tick1();
}

void MainWindow::tick2() {
    if (closing_) return;
    ticker_.tick2();
}

void MainWindow::setHistoryStore(HistoryStore* store) {
    if (store == history_) return;
    history_ = store;
    // The window reads the store it was made for: a new store gets a new window.
    delete historyWindow_;
    historyWindow_ = nullptr;
    due_->setStore(store);
    render();
}

void MainWindow::historyChanged() {
    due_->refresh();
    render();
    if (historyWindow_ != nullptr && historyWindow_->isVisible()) historyWindow_->reload(false);
}

void MainWindow::openHistory() {
    if (history_ == nullptr) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Calibration history"),
                                    QStringLiteral("No calibration history is kept in this "
                                                   "session: the history database is not open."),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("NoHistoryBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    if (historyWindow_ == nullptr) {
        historyWindow_ = new HistoryWindow(*history_, due_->intervals(), this);
        historyWindow_->setConnectedSerial(
            [this] { return CalibrationDueLine::ConnectedSerial(e_); });
        historyWindow_->setIntervalsChanged([this] {
            QSettings settings;
            due_->intervals().save(settings);
            due_->refresh();
            render();
        });
        // Certificates are offered where the program's other files go.
        historyWindow_->setDefaultFolder([this] { return QString::fromStdString(e_.AppFolder); });
        // Within the screen (a laptop at 150 % has little of it), over the main window, not at
        // the screen's corner; where the user moves it, it stays.
        historyWindow_->fitToScreen();
        placeCentred(historyWindow_, this);
    }
    historyWindow_->reload();
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

void MainWindow::interrupted(int signals) {
    endingOnSignal_ = true;
    if (signals > 1) {
        if (const auto halfDone = e_.HalfDone()) {
            std::cerr << "keldervox: stopped at once. " << *halfDone << std::endl;
        }
        closeForSignal();
        return;
    }
    continueEnding();
}

// Asked at every tick until the line is free: an operation that stops after its line in flight
// lets go of the line a moment later, and a download that was only requested may start first.
void MainWindow::continueEnding() {
    const std::string text = e_.StopForExit();
    if (!text.empty() && text != lastStopText_) {
        std::cerr << "keldervox: " << text << std::endl;
        lastStopText_ = text;
    }
    if (e_.MayExitNow()) closeForSignal();
}

void MainWindow::closeForSignal() {
    if (closing_) return;
    closing_ = true;
    // Also from inside a tick or a box's own loop: the running handler returns first.
    QTimer::singleShot(0, this, [this] {
        close();
        QCoreApplication::exit(kExitOnSignal);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!endingOnSignal_ && !e_.ConfirmClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    ticker_.stop();
    // Closed anyway during an equation: the history keeps what the logger took of it (and a
    // finished firmware transfer whose logger has not come back yet).
    e_.history.ProgramEnding();
    event->accept();
}

}  // namespace kv
