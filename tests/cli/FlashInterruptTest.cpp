#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/ErrorLines.h"
#include "cli/FirmwareCommands.h"

namespace kv::cli {
namespace {

// Two signals during a transfer: the failure a script reads (the JSON error's message) is the
// abandonment with its recovery command, not the first signal's warning that the transfer goes
// on.
TEST(FlashInterrupt, TheSecondSignalsAbandonmentIsTheFailureAScriptReads) {
    const std::string recover = "keldervox-cli flash KV317.HEX --recover --yes --port /dev/ttyS0";
    std::ostringstream shown;
    ErrorLines lines(shown);
    const std::string first = FlashInterruptText(1, "record 60 of 900", recover);
    const std::string second = FlashInterruptText(2, "record 61 of 900", recover);
    lines.stream() << first << std::endl << second << std::endl;

    EXPECT_EQ(shown.str(), first + "\n" + second + "\n");
    EXPECT_NE(first.find("goes on (record 60 of 900)"), std::string::npos) << first;
    EXPECT_EQ(lines.failureLine(), second);
    EXPECT_NE(second.find("abandoned at record 61 of 900"), std::string::npos) << second;
    EXPECT_NE(second.find(recover), std::string::npos) << second;
}

}  // namespace
}  // namespace kv::cli
