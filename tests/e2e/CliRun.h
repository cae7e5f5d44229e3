#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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

}  // namespace kv::test
