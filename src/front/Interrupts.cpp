/*
 * The SIGINT and SIGTERM handlers only add to one atomic counter, which the front ends read and
 * reset.
 */
#include "front/Interrupts.h"

#include <atomic>
#include <csignal>

namespace kv {

namespace {

// Lock-free, so the handler may touch it.
std::atomic<int> received{0};

extern "C" void CountInterrupt(int) {
    // The atomic add is all the handler does, since little else may run inside a signal handler.
    received.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void InstallInterruptHandlers() {
    std::signal(SIGINT, CountInterrupt);
    std::signal(SIGTERM, CountInterrupt);
}

int InterruptCount() {
    // Relaxed order is enough: the count is read on its own, and no other data is published with
    // it.
    return received.load(std::memory_order_relaxed);
}

void ResetInterrupts() {
    received.store(0, std::memory_order_relaxed);
}

void RaiseInterruptForTest() {
    received.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kv
