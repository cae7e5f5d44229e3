#include <gtest/gtest.h>

#include "files/DefaultNames.h"

namespace kv::test {
namespace {

TEST(DefaultNames, SettingsFileTakesTheLabelsCharacters18To21) {
    EXPECT_EQ(DefaultSettingsFileName("/opt/kv", "Keldervox:  S/N A1234  3.16 ..."),
              "/opt/kv/KVSU1234.txt");
    EXPECT_EQ(DefaultSettingsFileName("/opt/kv", "Keldervox:  S/N 2900000"),
              "/opt/kv/KVSU9000.txt");  // the rule counts characters, whatever the label
    EXPECT_EQ(DefaultSettingsFileName(".", ""), "./KVSU.txt");  // no logger shown
}

TEST(DefaultNames, FirmwareImage) {
    EXPECT_EQ(DefaultHexFileName("/opt/kv"), "/opt/kv/KV316.hex");
}

}  // namespace
}  // namespace kv::test
