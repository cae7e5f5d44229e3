#include "link/Dispatcher.h"

#include "engine/Engine.h"

namespace kv {

void Dispatcher::Dispatch() {}
void Dispatcher::ColourConfirmedFields() {}
void Dispatcher::FreeTransmitter() {}

}  // namespace kv
