#include "cli/Session.h"

#include <QCoreApplication>
#include <optional>

#include "cli/ExitCodes.h"
#include "link/FirmwareVersion.h"
#include "qthistory/OpenHistoryStore.h"

namespace kv::cli {

Session::Session(const SessionOptions& options, std::ostream& err, std::unique_ptr<Drive> drive)
    : err_(err),
      timeLimit_(options.timeLimit),
      dialogs_(err, options.answerYes),
      drive_(std::move(drive)),
      seenInterrupts_(drive_->interrupts()) {
    deadline_ = drive_->elapsed() + timeLimit_;
    engine_ = std::make_unique<Engine>(drive_->port(), dialogs_, drive_->clock());
    std::string error;
    history_ = OpenHistoryStore(ChosenDatabase(options.database), error);
    if (history_) {
        engine_->history.store = history_.get();
    } else {
        err_ << "keldervox-cli: the history is not kept: " << error << std::endl;
    }
    engine_->history.programVersion = QCoreApplication::applicationVersion().toStdString();
    engine_->Form_Initialize();
}

Session::~Session() {
    drive_->stop();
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
    deadline_ = drive_->elapsed() + timeLimit_;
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

    int code = kExitDone;
    bool ended = false;
    auto end = [&](int result) {
        if (ended) return;
        ended = true;
        code = result;
        drive_->quit();
    };
    watch_ = [&] {
        if (const auto result = outcome()) end(*result);
    };
    drive_->run([&] {
        if (ended) return;
        if (const int signals = drive_->interrupts(); signals > seenInterrupts_) {
            seenInterrupts_ = signals;
            const int stop = Interrupted(signals);
            if (stop != kExitDone) {
                end(stop);
                return;
            }
        }
        if (drive_->elapsed() < deadline_) return;
        err_ << "keldervox-cli: not done within "
             << std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count() << " s"
             << std::endl;
        end(kExitNoLogger);
    });
    watch_ = nullptr;
    return code;
}

int Session::connect() {
    Engine& e = *engine_;
    deadline_ = drive_->elapsed() + timeLimit_;
    drive_->start(e, [this] { afterEvent(); });
    if (const int code = act([&e] { e.Form_Load(); })) return code;
    return runUntil([this, &e] {
        const bool identified = e.PortFound && !e.SNstring.empty();
        const bool settingsRead = !HasSetupBlock(e.FirmwareVersion) || e.SetupLoaded;
        return identified && settingsRead && idle();
    });
}

int Session::startOffline() {
    Engine& e = *engine_;
    deadline_ = drive_->elapsed() + timeLimit_;
    drive_->start(e, [this] { afterEvent(); });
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
