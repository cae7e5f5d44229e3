#include "link/HiddenCommands.h"

#include "engine/Engine.h"

namespace kv {

bool HiddenCommands::Handle(const std::string&) { return false; }
void HiddenCommands::btnView_Click() {}
void HiddenCommands::DebugAppend(const std::string&) {}
void HiddenCommands::DebugSet(const std::string&) {}

}  // namespace kv
