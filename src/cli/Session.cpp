#include "cli/Session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "cli/ExitCodes.h"
#include "front/Interrupts.h"
#include "link/FirmwareVersion.h"
#include "qthistory/OpenHistoryStore.h"
#include "qtport/QtSerialPort.h"

namespace kv::cli {

namespace {

// The event loop also wakes up this often while nothing happens, to look at the time limit.
constexpr int kLimitCheckMs = 100;

}  // namespace

Session::Session(const SessionOptions& options, std::ostream& err)
    : err_(err),
      timeLimit_(options.timeLimit),
      deadline_(std::chrono::steady_clock::now() + options.timeLimit),
      dialogs_(err, options.answerYes),
      seenInterrupts_(InterruptCount()) {
    SerialPort* port = nullptr;
    if (options.simulate) {
        sim::LoggerConfig config;
        if (!options.simulateFirmware.empty()) config.firmware = options.simulateFirmware;
        simulated_ = std::make_unique<SimulatedLogger>(config);
        port = &simulated_->port();
    } else {
        realPort_ = std::make_unique<QtSerialPort>(QString::fromStdString(options.device));
        port = realPort_.get();
    }
    engine_ = std::make_unique<Engine>(*port, dialogs_, clock_);
    std::string error;
    history_ = OpenHistoryStore(ChosenDatabase(options.database), error);
    if (history_) {
        engine_->history.store = history_.get();
    } else {
        err_ << "keldervox-cli: the history is not kept: " << error << std::endl;
    }
    engine_->history.programVersion = QCoreApplication::applicationVersion().toStdString();
    engine_->Form_Initialize();
    ticker_ = std::make_unique<EngineTicker>(*engine_, [this] { afterEvent(); });
}

Session::~Session() {
    ticker_.reset();
    // A chain of coefficient lines cut short by the end of the command is recorded as far as
    // the logger took it, and a finished firmware transfer without the version it brought.
    engine_->history.ProgramEnding();
    // Leave the line as the window leaves it when it closes: whatever was in flight stops here.
    if (engine_->port.isOpen()) engine_->port.close();
}

bool Session::idle() const {
    return !engine_->xmt.busy() && engine_->xmt.ChrIndex == 0;
}

void Session::afterEvent() {
    const Transmitter& x = engine_->xmt;
    if (x.acceptedLines != seenAccepted_) {
        seenAccepted_ = x.acceptedLines;
        accepted_.push_back(x.lastAccepted);
    }
    // The window shows its upgrade notice, and the pages of a firmware upgrade, on a panel;
    // here each page is written out once. The file page is not: the command line names the
    // image.
    const Form& f = engine_->form;
    if (f.frmUpgrade.visible && !f.txtHexFilename.visible) {
        std::string page = HeadlessDialogs::Line(f.lblUpgrade.caption, f.frmUpgrade.caption);
        if (page != shownPage_) {
            err_ << page << std::endl;
            shownPage_ = std::move(page);
        }
    }
    if (watch_) watch_();
}

void Session::keepAlive() {
    deadline_ = std::chrono::steady_clock::now() + timeLimit_;
}

std::vector<std::string> Session::acceptedSince(size_t mark) const {
    if (mark >= accepted_.size()) return {};
    return {accepted_.begin() + static_cast<std::ptrdiff_t>(mark), accepted_.end()};
}

int Session::Interrupted(int signals) {
    if (onInterrupt) return onInterrupt(signals);
    err_ << "keldervox-cli: interrupted";
    if (const auto halfDone = engine_->HalfDone()) err_ << ". " << *halfDone;
    err_ << std::endl;
    return kExitInterrupted;
}

int Session::act(const std::function<void()>& action) {
    action();
    afterEvent();
    return dialogs_.failure();
}

int Session::runUntil(const std::function<bool()>& done) {
    auto outcome = [&]() -> std::optional<int> {
        if (dialogs_.failure() != 0) return dialogs_.failure();
        // The not-found prompt was answered Cancel: the window would close here.
        if (engine_->quitRequested) return kExitNoLogger;
        if (done()) return kExitDone;
        return std::nullopt;
    };
    if (const auto now = outcome()) return *now;

    QEventLoop loop;
    int code = kExitDone;
    watch_ = [&] {
        if (const auto result = outcome()) {
            code = *result;
            loop.exit();
        }
    };
    QTimer limitCheck;
    QObject::connect(&limitCheck, &QTimer::timeout, [&] {
        if (const int signals = InterruptCount(); signals > seenInterrupts_) {
            seenInterrupts_ = signals;
            const int stop = Interrupted(signals);
            if (stop != kExitDone) {
                code = stop;
                loop.exit();
                return;
            }
        }
        if (std::chrono::steady_clock::now() < deadline_) return;
        err_ << "keldervox-cli: not done within "
             << std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count() << " s"
             << std::endl;
        code = kExitNoLogger;
        loop.exit();
    });
    limitCheck.start(kLimitCheckMs);
    loop.exec();
    watch_ = nullptr;
    return code;
}

int Session::connect() {
    Engine& e = *engine_;
    deadline_ = std::chrono::steady_clock::now() + timeLimit_;
    ticker_->start();
    if (const int code = act([&e] { e.Form_Load(); })) return code;
    return runUntil([this, &e] {
        const bool identified = e.PortFound && !e.SNstring.empty();
        const bool settingsRead = !HasSetupBlock(e.FirmwareVersion) || e.SetupLoaded;
        return identified && settingsRead && idle();
    });
}

int Session::startOffline() {
    Engine& e = *engine_;
    deadline_ = std::chrono::steady_clock::now() + timeLimit_;
    ticker_->start();
    e.startInDemoMode = true;
    return act([&e] { e.Form_Load(); });
}

int Session::send(const std::function<void()>& action, std::vector<std::string>& sent) {
    const size_t mark = acceptedCount();
    if (const int code = act(action)) return code;
    if (idle()) {
        // A refusal always comes with its box; this only says what it meant.
        err_ << "keldervox-cli: nothing was sent" << std::endl;
        return kExitUsage;
    }
    const int code = runUntil([this] { return idle(); });
    sent = acceptedSince(mark);
    return code;
}

}  // namespace kv::cli
