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
    : QWidget(parent),
      e_(engine),
      binder_([this](const FormBinder::Action& a) { userAction(a); }),
      ticker_(engine, [this] { afterEvent(); }) {
    setObjectName(QStringLiteral("MainForm"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    buildShell();

    render();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() = default;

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
    tabs_->addTab(buildAutoGainTab(e_, binder_), QString());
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
    fitCaptions(this);
    rendered_ = e_.form;
}

void MainWindow::afterEvent(bool userActed) {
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

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!e_.ConfirmClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    ticker_.stop();
    event->accept();
}

}  // namespace kv
