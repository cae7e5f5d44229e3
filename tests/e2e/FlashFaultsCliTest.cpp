// keldervox-cli flash where an upgrade goes wrong: a logger left erased by an upgrade cut short,
// brought back with --recover; the settings saved before the erase with --backup.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "CliRun.h"
#include "LoggerImage.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// Reads the file unformatted in binary mode, with no line-ending translation, so the backup can be
// searched exactly as the CLI wrote it.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FlashFaults : public ::testing::Test {
protected:
    // Each test flashes this image file from the temp folder; a test that needs a different image
    // overwrites it after this runs.
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        image = tmp.name("KV316.HEX");
        std::ofstream(image, std::ios::binary) << smallLoggerImage();
    }
    // A failed ASSERT here returns only from serve, not from the test, so the test body still runs
    // on with whatever device line the simulator gave.
    void serve(const std::vector<std::string>& args) {
        simulator.emplace(args);
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << "device line: " << simulator->device;
    }

    // Empty unless the test calls serve; tests that use --simulate flash the built-in logger and
    // start no simulator.
    std::optional<SimulatorProcess> simulator;
    TempFolder tmp;
    std::string image;
};

TEST_F(FlashFaults, AnErasedLoggerIsNotFoundButRecovered) {
    serve({"--erased"});
    const RunResult lost = cli({"identify", "--port", simulator->device});
    // Exit code 3 is what identify gives when no logger answers on the port, as it does for an
    // erased one.
    EXPECT_EQ(lost.exitCode, 3) << lost.err;

    // --backup is given here on purpose: the logger has no settings to save, so the CLI must
    // report that and create no file, which the check for unused.txt confirms.
    const RunResult r = cli({"flash", image, "--recover", "--yes", "--json", "--backup",
                             tmp.name("unused.txt"), "--port", simulator->device});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("there are no settings to back up"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp.name("unused.txt")));

    // It restarts with its firmware and is found again.
    std::this_thread::sleep_for(5s);
    const RunResult found = cli({"identify", "--port", simulator->device});
    EXPECT_EQ(found.exitCode, 0) << found.err;
}

// No serve call: --simulate runs the flash against the CLI's built-in logger.
TEST_F(FlashFaults, RecoveryOnTheBuiltInLogger) {
    const RunResult r = cli({"flash", image, "--recover", "--yes", "--simulate"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
}

TEST_F(FlashFaults, TheBackupIsWrittenBeforeTheLoggerIsErased) {
    serve({});
    const std::string backup = tmp.name("before-upgrade.txt");
    // Child runs the CLI in the background, so the backup can be inspected while the flash is
    // paused before the erase.
    Child child(kCli, {"flash", image, "--yes", "--backup", backup, "--port", simulator->device});
    // The flash waits at the loader instructions until the simulator's buttons are pressed; the
    // 300 s limit covers the whole settings read before the instructions appear.
    ASSERT_TRUE(child.waitForErr("REPEAT IF NECESSARY", 300s));
    // The instructions come only once the file is there, whole: every group's title line.
    const std::string saved = fileText(backup);
    // Checks 16 groups, each titled "STT " plus one hex digit: group 10 gives "STT A" and group 15
    // gives "STT F".
    for (int group = 0; group < 16; ++group) {
        const std::string title = std::string("STT ") + "0123456789ABCDEF"[group];
        EXPECT_NE(saved.find(title), std::string::npos) << title << "\n" << saved;
    }
    // SIGUSR1 makes the simulator press the loader buttons, which lets the paused flash go on to
    // the erase and the transfer.
    simulator->process->signal(SIGUSR1);
    const RunResult r = child.wait(kCliRunLimit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A flash of an image long enough to be interrupted, under way.
class FlashInterrupted : public FlashFaults {
protected:
    void SetUp() override {
        FlashFaults::SetUp();
        // GTEST_SKIP in the base SetUp only returns from that SetUp, so a skipped test must stop
        // here before it starts a flash.
        if (IsSkipped()) return;
        // Overwrites the small image with a longer sample, so the transfer lasts long enough to be
        // interrupted.
        std::ofstream(image, std::ios::binary | std::ios::trunc)
            << smallLoggerImage("aduc842_uart_shell_sdcc.hex");
        child.emplace(kCli, std::vector<std::string>{"flash", image, "--yes", "--simulate"});
        // Signals are sent only once 20% has been reported, so they arrive in the middle of the
        // transfer.
        ASSERT_TRUE(child->waitForErr("flash: 20%", 60s));
    }
    // On a failed test, Child's destructor waits with a zero timeout, which kills a flash that is
    // still running.
    std::optional<Child> child;
};

// One interrupt does not stop the transfer: the run still ends with 0 and prints both the notice
// and the completion line.
TEST_F(FlashInterrupted, OneInterruptLetsTheTransferFinish) {
    child->signal(SIGINT);
    const RunResult r = child->wait(kCliRunLimit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the firmware transfer goes on"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("A second Ctrl-C abandons it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
}

TEST_F(FlashInterrupted, ASecondInterruptAbandonsTheTransferAndSaysHowToRecover) {
    child->signal(SIGTERM);
    // SIGTERM is handled like a first Ctrl-C; waiting for its notice keeps the second signal from
    // arriving before the first was handled.
    ASSERT_TRUE(child->waitForErr("the firmware transfer goes on", 10s));
    child->signal(SIGINT);
    const RunResult r = child->wait(kCliRunLimit);
    // 130 is the exit code of an abandoned transfer, and the printed recovery command must name
    // the same image path.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("abandoned"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("keldervox-cli flash " + image + " --recover --yes --port"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kv::test
