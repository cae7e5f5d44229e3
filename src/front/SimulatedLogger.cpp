#include "front/SimulatedLogger.h"

#include "sim/SimDefaults.h"

namespace kv {

namespace {

// Started before the logger and the port that read it.
QElapsedTimer startedTimer() {
    QElapsedTimer timer;
    timer.start();
    return timer;
}

}  // namespace

SimulatedLogger::SimulatedLogger(const sim::LoggerConfig& config)
    : sinceStart_(startedTimer()),
      logger_(config),
      port_(logger_, [this] { return static_cast<int64_t>(sinceStart_.elapsed()); }) {
    sim::setUpFreshLogger(logger_, sinceStart_.elapsed());
    pump_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pump_, &QTimer::timeout, [this] { port_.pump(); });
    pump_.start(kPumpMs);
}

}  // namespace kv
