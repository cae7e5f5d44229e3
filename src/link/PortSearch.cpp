#include "link/PortSearch.h"

#include "engine/Engine.h"

namespace kv {

void PortSearch::FindLogger() {}
bool PortSearch::OpenPort() { return false; }
void PortSearch::srvSNstring(const std::string&) {}
void PortSearch::Command4_Click() {}
void PortSearch::EnterDemoMode() {}
std::string PortSearch::SerialLabel(const std::string&) { return {}; }
std::string PortSearch::RequiredUpgradeNotice() { return {}; }
std::string PortSearch::RecommendedUpgradeNotice() { return {}; }
void PortSearch::ShowUpgradeNotice(const std::string&) {}
bool PortSearch::NotFoundPrompt() { return false; }

}  // namespace kv
