#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
#include "SimulatorProcess.h"

namespace kv::test {

// keldervox-cli run as a script runs it, with its exit code and both outputs.
inline const std::string kCli = std::string(KV_BINDIR) + "/keldervox-cli";
inline constexpr std::chrono::seconds kCliRunLimit{60};

inline bool cliBuilt() {
    struct stat st {};
    return ::stat(kCli.c_str(), &st) == 0;
}

inline RunResult cli(const std::vector<std::string>& args) {
    return Run(kCli, args, kCliRunLimit);
}

inline std::vector<std::string> with(std::vector<std::string> args,
                                     const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The same commands on a pseudo-terminal served by keldervox-sim (parameter true), and on the
// built-in virtual logger (false), which lives only as long as one command.
class CliLoggerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!GetParam()) return;
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        simulator.emplace(simulatorArgs());
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << "device line: " << simulator->device;
    }
    virtual std::vector<std::string> simulatorArgs() const { return {}; }

    // The flags that pick the logger of this run.
    std::vector<std::string> on(const std::vector<std::string>& args) const {
        if (simulator) return with(args, {"--port", simulator->device});
        return with(args, {"--simulate"});
    }

    std::optional<SimulatorProcess> simulator;
};

inline std::string LoggerName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "OverPty" : "Simulated";
}

}  // namespace kv::test
