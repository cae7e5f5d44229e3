/*
 * Checks a freshly built engine: no port found yet, and the main caption shows the version.
 */
#include "support/EngineFixture.h"

namespace kv::test {
namespace {

using SmokeTest = EngineFixture;

TEST_F(SmokeTest, EngineBuildsWithFreshState) {
    EXPECT_FALSE(engine.PortFound);
    EXPECT_EQ(engine.form.MainForm.caption, "Keldervox GUI  Ver. 3.16");
}

}  // namespace
}  // namespace kv::test
