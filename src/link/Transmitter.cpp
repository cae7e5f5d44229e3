#include "link/Transmitter.h"

#include "engine/Engine.h"

namespace kv {

int16_t EchoLength(std::string_view line) { return static_cast<int16_t>(line.size() + 3); }

void Transmitter::SendCommand(const std::string&) {}
void Transmitter::TransmitTick() {}
void Transmitter::ResetTransmitter() {}
void Transmitter::SendCtrlC() {}
void Transmitter::SrvTimerCount() {}
double Transmitter::ReplyWait() const { return 0; }
void Transmitter::Evaluate() {}
void Transmitter::FailedAttempt() {}

}  // namespace kv
