#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

#include "form/Form.h"
#include "front/EngineTicker.h"
#include "ui/FormBinder.h"

class QCloseEvent;
class QTabWidget;

namespace kv {

class Engine;

// The program's one window. It renders the engine's Form after every handled event (ticks, port
// events, user actions), forwards the user's actions, and owns the engine's clockwork.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 658;
    static constexpr int kHeight = 560;
    static constexpr int kTimer2IntervalMs = EngineTicker::kTimer2IntervalMs;

    // The engine's Form_Initialize has run before; start() runs Form_Load.
    explicit MainWindow(Engine& engine, QWidget* parent = nullptr);
    ~MainWindow() override;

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

    void tick1();
    void tick2();

    QTimer& timer1() { return ticker_.timer1(); }
    QTimer& timer2() { return ticker_.timer2(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildShell();

    Engine& e_;
    FormBinder binder_;
    QTabWidget* tabs_ = nullptr;
    EngineTicker ticker_;
    bool closing_ = false;
    // The Form as last drawn; ticks and port events that change nothing draw nothing.
    std::optional<Form> rendered_;
};

}  // namespace kv
