#include "front/EngineTicker.h"

#include <utility>

#include "engine/Engine.h"

namespace kv {

EngineTicker::EngineTicker(Engine& engine, std::function<void()> after)
    : e_(engine), after_(std::move(after)) {
    e_.port.setEventHandler([this](SerialPort::Event event) {
        e_.MSComm1_OnComm(event);
        afterEvent();
    });
    timer2_.setTimerType(Qt::PreciseTimer);
    timer2_.setInterval(kTimer2IntervalMs);
    QObject::connect(&timer2_, &QTimer::timeout, [this] { tick2(); });
    timer1_.setInterval(e_.timer1IntervalMs);
    QObject::connect(&timer1_, &QTimer::timeout, [this] { tick1(); });
}

EngineTicker::~EngineTicker() {
    stop();
    // The engine may outlive its front end; its port must not call into a ticker that is gone.
    e_.port.setEventHandler(
        [engine = &e_](SerialPort::Event event) { engine->MSComm1_OnComm(event); });
}

void EngineTicker::start() {
    timer2_.start();
    timer1_.start();
}

void EngineTicker::stop() {
    timer1_.stop();
    timer2_.stop();
}

void EngineTicker::tick1() {
    e_.Timer1_Timer();
    afterEvent();
}

void EngineTicker::tick2() {
    // The tick of an idle transmitter changes nothing, so nothing needs to look at the engine
    // afterwards: this keeps the program cheap while it sits connected and idle.
    const bool idle = e_.xmt.ChrIndex <= 0;
    e_.Timer2_Timer();
    if (!idle) afterEvent();
}

void EngineTicker::followInterval() {
    if (e_.timer1IntervalMs > 0 && timer1_.interval() != e_.timer1IntervalMs) {
        timer1_.setInterval(e_.timer1IntervalMs);
    }
}

void EngineTicker::afterEvent() {
    followInterval();
    if (after_) after_();
}

}  // namespace kv
