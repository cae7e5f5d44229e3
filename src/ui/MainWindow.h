#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "form/Form.h"
#include "front/EngineTicker.h"
#include "ui/FormBinder.h"

class QCloseEvent;
class QScrollArea;
class QTabWidget;

namespace kv {

class CalibrationDueLine;
class Engine;
class HistoryStore;
class HistoryWindow;

// The program's one window. It renders the engine's Form after every handled event (ticks, port
// events, user actions), forwards the user's actions, and owns the engine's clockwork.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 658;
    static constexpr int kHeight = 560;
    // The status line is a row of its own below the scrolled part, so that it stays in view on
    // a screen too small for the window (a laptop at 150 %) together with the port row at the
    // top; the rest of the described layout is above it.
    static constexpr int kStatusRowHeight = 32;
    static constexpr int kContentHeight = kHeight - kStatusRowHeight;
    static constexpr int kTimer2IntervalMs = EngineTicker::kTimer2IntervalMs;

    // The engine's Form_Initialize has run before; start() runs Form_Load.
    explicit MainWindow(Engine& engine, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the controls sit on: the described layout at its own size. Inside a scroll area, so
    // that on a screen too small for it (a laptop at 150 %) every part can still be reached.
    QWidget* content() const { return content_; }
    // The status line's row, always in view below the content.
    QWidget* statusRow() const { return statusRow_; }
    // Sizes the window to its content, or to the screen's available area where that is smaller.
    void fitToScreen();
    // The same for a screen area of that size (the screen's available geometry).
    void fitTo(const QRect& area);

    // Starts the timers and, from the event loop, Form_Load. Call after show().
    void start();
    // Runs Form_Load now, without timers (tests drive the ticks themselves).
    void load();

    // Copies the Form into the widgets.
    void render();
    // What follows every handled event: render when the Form changed (always after a user
    // action, whose widget may already differ from the Form), follow Timer1's interval, close on
    // request.
    void afterEvent(bool userActed = false);
    // Runs one user action on the engine, then afterEvent().
    void userAction(const FormBinder::Action& action);

    // Something of the window built outside it that follows the Form.
    void addRenderer(std::function<void()> renderer) { binder_.addRenderer(std::move(renderer)); }

    void tick1();
    void tick2();

    // The calibration history that the History window shows and the status line's
    // "Calibration due" reads; null when there is none (the menu item then says so).
    void setHistoryStore(HistoryStore* store);
    // An entry was recorded: the due notice and an open History window read the store again.
    void historyChanged();
    // Help, "Calibration history...".
    void openHistory();
    HistoryWindow* historyWindow() const { return historyWindow_; }
    CalibrationDueLine& calibrationDue() { return *due_; }

    // SIGINT or SIGTERM (the count so far): the first stops what runs after its line in flight,
    // keeps what it has and closes the window once the line is free, without a question; a
    // later one closes it at once. What was stopped goes to standard error. The program then
    // ends with `kExitOnSignal`.
    void interrupted(int signals);
    static constexpr int kExitOnSignal = 130;
    bool endingOnSignal() const { return endingOnSignal_; }

    QTimer& timer1() { return ticker_.timer1(); }
    QTimer& timer2() { return ticker_.timer2(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildShell();
    void continueEnding();
    void closeForSignal();

    Engine& e_;
    FormBinder binder_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    EngineTicker ticker_;
    bool closing_ = false;
    bool endingOnSignal_ = false;
    std::string lastStopText_;
    HistoryStore* history_ = nullptr;
    HistoryWindow* historyWindow_ = nullptr;
    std::unique_ptr<CalibrationDueLine> due_;
    // The Form as last drawn; ticks and port events that change nothing draw nothing.
    std::optional<Form> rendered_;
};

}  // namespace kv
