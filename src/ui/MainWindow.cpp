#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "engine/Engine.h"
#include "ui/HelpMenu.h"
#include "ui/StatusLine.h"
#include "ui/Tabs.h"
#include "ui/TextFit.h"

namespace kv {

MainWindow::MainWindow(Engine& engine, QWidget* parent)
    : QWidget(parent), e_(engine), binder_([this](const FormBinder::Action& a) { userAction(a); }) {
    setObjectName(QStringLiteral("MainForm"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    buildShell();

    // Port events are handled by the engine; the window shows what they changed.
    e_.port.setEventHandler([this](SerialPort::Event event) {
        e_.MSComm1_OnComm(event);
        afterEvent();
    });

    timer2_.setTimerType(Qt::PreciseTimer);
    timer2_.setInterval(kTimer2IntervalMs);
    connect(&timer2_, &QTimer::timeout, this, &MainWindow::tick2);
    timer1_.setInterval(e_.timer1IntervalMs);
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::tick1);

    render();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() {
    timer1_.stop();
    timer2_.stop();
    // The engine outlives the window; its port must not call into a window that is gone.
    e_.port.setEventHandler(
        [this_engine = &e_](SerialPort::Event event) { this_engine->MSComm1_OnComm(event); });
}

void MainWindow::buildShell() {
    Form& f = e_.form;

    QLabel* busy = binder_.label(f.Label2, "Label2", this, {16, 6, 320, 22});
    QFont italic = busy->font();
    italic.setItalic(true);
    busy->setFont(italic);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabControl"));
    tabs_->setGeometry(8, 30, kWidth - 16, 462);
    tabs_->addTab(buildSetupTab(e_, binder_), QString());
    tabs_->addTab(buildRecordsTab(e_, binder_), QString());
    tabs_->addTab(buildCalibrationTab(e_, binder_), QString());
    auto* autoGain = new QWidget;
    autoGain->setObjectName(QStringLiteral("tabAutoGain"));
    tabs_->addTab(autoGain, QString());
    for (int i = 0; i < tabs_->count(); ++i) tabs_->widget(i)->setAutoFillBackground(true);

    // The user's choice of tab goes into the Form; the main tick decides whether it stands.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { userAction([this, index] { e_.form.tabControl.tab = index; }); });
    binder_.addRenderer([this] {
        const TabControl& t = e_.form.tabControl;
        const QSignalBlocker block(tabs_);
        for (int i = 0; i < tabs_->count() && i < static_cast<int>(t.captions.size()); ++i) {
            const QString text = QString::fromStdString(t.captions[static_cast<size_t>(i)]);
            if (tabs_->tabText(i) != text) tabs_->setTabText(i, text);
        }
        if (tabs_->isEnabled() != t.enabled) tabs_->setEnabled(t.enabled);
        if (t.tab >= 0 && t.tab < tabs_->count() && tabs_->currentIndex() != t.tab) {
            tabs_->setCurrentIndex(t.tab);
        }
    });

    QLineEdit* debug = binder_.textBox(f.DebugWindow, "DebugWindow", this, {8, 498, 560, 26});
    debug->setReadOnly(true);
    binder_.button(f.btnView, "btnView", this, {574, 496, 76, 30},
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
    buildStatusLine(e_, binder_, this, {8, 532, kWidth - 16, 22});
    buildHelpButtons(e_, this, {550, 3, 48, 24}, {602, 3, 48, 24});
}

void MainWindow::start() {
    QTimer::singleShot(0, this, [this] {
        timer2_.start();
        timer1_.start();
        load();
    });
}

void MainWindow::load() {
    e_.Form_Load();
    afterEvent();
}

void MainWindow::render() {
    binder_.render();
    fitCaptions(this);
    rendered_ = e_.form;
}

void MainWindow::afterEvent(bool userActed) {
    if (closing_) return;
    if (userActed || !rendered_ || !(*rendered_ == e_.form)) render();
    if (e_.timer1IntervalMs > 0 && timer1_.interval() != e_.timer1IntervalMs) {
        timer1_.setInterval(e_.timer1IntervalMs);
    }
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
    e_.Timer1_Timer();
    afterEvent();
}

void MainWindow::tick2() {
    if (closing_) return;
    // The tick of an idle transmitter changes nothing, so there is nothing to render: this keeps
    // the program cheap while it sits connected and idle.
    const bool idle = e_.xmt.ChrIndex <= 0;
    e_.Timer2_Timer();
    if (!idle) afterEvent();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!e_.records.download.ConfirmClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    timer1_.stop();
    timer2_.stop();
    event->accept();
}

}  // namespace kv
