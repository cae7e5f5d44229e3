// The programs' command lines: help and version without a display, and wrong use refused with a
// message instead of a crash or a silent fallback.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kv::test {
namespace {

const std::string kProgram = std::string(KV_BINDIR) + "/keldervox";
const std::string kSimulator = std::string(KV_BINDIR) + "/keldervox-sim";

struct Result {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a command line in a shell without any display, as on a machine without a desktop.
Result RunCommand(const std::string& command) {
    const std::string line =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + command + " 2>&1 </dev/null";
    Result r;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return r;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    const int status = ::pclose(pipe);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Exists(kProgram) || !Exists(kSimulator)) GTEST_SKIP() << "programs not built";
    }
};

TEST_F(CommandLine, HelpAndVersionNeedNoDisplay) {
    const Result version = RunCommand(kProgram + " --version");
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_NE(version.output.find("keldervox 3.16"), std::string::npos) << version.output;

    const Result help = RunCommand(kProgram + " --help");
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--port"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
}

TEST_F(CommandLine, WrongUseIsRefusedWithAMessage) {
    const struct {
        const char* name;
        std::string command;
        std::string says;
    } cases[] = {
        {"empty device", kProgram + " --port ''", "--port needs a device"},
        {"port and simulation", kProgram + " --port /dev/null --simulate", "exclude each other"},
        {"unknown option", kProgram + " --bogus", "bogus"},
        {"memory file is a folder", kSimulator + " --memory /tmp", "not a folder"},
        {"empty memory file", kSimulator + " --memory ''", "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunCommand(c.command);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

}  // namespace
}  // namespace kv::test
