#include <gtest/gtest.h>

#include "SimTestUtil.h"
#include "sim/SimDefaults.h"

namespace kv::sim::test {
namespace {

TEST(FreshLogger, FactorySettingsReadBackAsAPlausibleLogger) {
    LoggerDriver d;
    setUpFreshLogger(d.logger, d.now, 12);
    EXPECT_EQ(d.logger.records().size(), 12u);

    // Setup block: title display, SOV C2, interval 00:10:00, warm-up 50, backlight 0B.
    const auto setup = d.readBlock("00000");
    ASSERT_EQ(setup.size(), 16u);
    EXPECT_EQ(setup[2], 0x08);
    EXPECT_EQ(setup[3], 0xC2);
    EXPECT_EQ(std::vector<int>(setup.begin() + 8, setup.begin() + 11), hexBytes("00 10 00"));
    EXPECT_EQ(setup[13], 50);
    EXPECT_EQ(setup[14], 0x0B);

    // Group 16: its title, one gain range of 1, and order 1 = 1.0 in every gain set.
    EXPECT_EQ(d.readBlock("6FE94"), textBytes("Group 16        "));
    const auto info = d.readBlock("6FEA4");
    ASSERT_EQ(info.size(), 16u);
    EXPECT_EQ(info[9], 0x10);
    EXPECT_EQ(info[10], 1);
    EXPECT_EQ(d.readBlock("6F8C8")[1], 0x01);
    EXPECT_EQ(d.readBlock("6F928")[1], 0x01);
}

}  // namespace
}  // namespace kv::sim::test
