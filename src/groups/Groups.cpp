#include "groups/Groups.h"

#include "engine/Engine.h"

namespace kv {

void Groups::InitialiseLists() {}
void Groups::ModifyCurves(bool) {}

}  // namespace kv
