// keldervox-cli flash in-process on virtual time: the transfer once the loader announces itself,
// its refusals, a loader that falls silent, an erased logger recovered, the backup before the
// erase, and Ctrl-C during the transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "e2e/LoggerImage.h"

namespace kv::test {
namespace {

int dataRecordsOf(const std::string& image) {
    return static_cast<int>(std::count(image.begin(), image.end(), '\n')) - 1;
}

class FlashCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SampleImagePresent() || !SampleImagePresent("aduc842_uart_shell_sdcc.hex")) {
            GTEST_SKIP() << kNoSampleImages;
        }
    }
    std::string imageFile(const char* sample = "aduc842_simple_asm_c51asm.hex") {
        image = smallLoggerImage(sample);
        cli.folder.write("KV316.HEX", image);
        return cli.folder.name("KV316.HEX");
    }

    VirtualCli cli;
    std::string image;
};

TEST_F(FlashCommand, TransfersTheImageOnceTheLoaderAnnouncesItself) {
    const std::string path = imageFile();
    const CliResult refused = cli.run({"flash", path});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_TRUE(
        refused.err.starts_with("Upgrade Notice: Send 'New Keldervox Operating System' "
                                "to Keldervox?\n" +
                                path + "\nkeldervox-cli: not answered; --yes answers OK\n"))
        << refused.err;
    EXPECT_EQ(cli.logger.loader().packetsAccepted(), 0);

    const CliResult r = cli.run({"flash", path, "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"records\": " + std::to_string(dataRecordsOf(image)) +
                         ", \"history\": \"database\"}\n");
    EXPECT_NE(r.err.find("Initialize Keldervox for Upgrade: TO PLACE THE KELDERVOX IN TO THE "
                         "PROGRAMMING MODE:\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("REPEAT IF NECESSARY... UNTIL THIS SCREEN CHANGES.\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Keldervox Programming Mode Successfully Entered: \nVersion 1 Loader "
                         "Found.\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed: \n\n\nPlease press all four buttons on "
                         "the Keldervox, and release.\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("flash: 100%\n"), std::string::npos) << r.err;
    // The loader took the erase and every data record, and the end of the download.
    EXPECT_EQ(cli.logger.loader().packetsAccepted(), 1 + dataRecordsOf(image));
    EXPECT_TRUE(cli.logger.loader().finished());
}

TEST_F(FlashCommand, RefusesAnImageThatIsNotTheLoggers) {
    cli.folder.write("KV999.HEX",
                     ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n"
                     ":00000001FF\n");
    const CliResult r = cli.run({"flash", cli.folder.name("KV999.HEX"), "--yes"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("File Warning: The selected file is not a Keldervox HEX file\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Initialize Keldervox"), std::string::npos) << r.err;

    const CliResult missing = cli.run({"flash", cli.folder.name("KV998.HEX"), "--yes"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err.find("File Warning: FILE NOT FOUND.\nPlease check filename.\n"),
              std::string::npos)
        << missing.err;
    EXPECT_NE(cli.logger.mode(), sim::VirtualLogger::Mode::Loader);
}

// Every answer to the erase is lost: five time-outs end the transfer.
TEST_F(FlashCommand, GivesUpWhenTheLoaderFallsSilent) {
    cli.logger.silenceNextLoaderAnswers(5);
    const CliResult r = cli.run({"flash", imageFile(), "--yes"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("OS Upgrade Error: Erase Failure.  Please start over.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// A logger left erased by an upgrade cut short is not found, but its loader takes the image with
// --recover, and it runs again afterwards.
TEST_F(FlashCommand, AnErasedLoggerIsNotFoundButRecovered) {
    const std::string path = imageFile();
    cli.logger.eraseFirmware(cli.nowMs);
    const CliResult lost = cli.run({"identify"});
    EXPECT_EQ(lost.exitCode, 3) << lost.err;

    const CliResult r = cli.run(
        {"flash", path, "--recover", "--yes", "--json", "--backup", cli.folder.name("unused.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("there are no settings to back up"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(cli.folder.path("unused.txt")));

    // It restarts with its firmware and is found again.
    cli.nowMs += cli.logger.config().resetAfterDownloadMs + cli.logger.config().powerCycleOffMs;
    const CliResult found = cli.run({"identify"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
}

// The settings are saved whole before the loader may erase anything.
TEST_F(FlashCommand, TheBackupIsWrittenBeforeTheLoggerIsErased) {
    const std::string backup = cli.folder.name("before-upgrade.txt");
    std::string atErase;
    cli.everyStep = [&](VirtualCli& c) {
        if (atErase.empty() && c.logger.mode() == sim::VirtualLogger::Mode::Loader) {
            atErase = c.folder.read("before-upgrade.txt") + "<read>";
        }
    };
    const CliResult r = cli.run({"flash", imageFile(), "--yes", "--backup", backup});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Every group's title line was in the file when the logger went into its loader.
    for (int group = 0; group < 16; ++group) {
        const std::string title = std::string("STT ") + "0123456789ABCDEF"[group];
        EXPECT_NE(atErase.find(title), std::string::npos) << title << "\n" << atErase;
    }
}

// A flash of an image long enough to be interrupted, under way.
class FlashInterrupted : public FlashCommand {
protected:
    void SetUp() override {
        FlashCommand::SetUp();
        if (IsSkipped()) return;
        path = imageFile("aduc842_uart_shell_sdcc.hex");
    }
    // A signal whenever standard error first shows each of `texts`, in order.
    void signalOn(std::vector<std::string> texts) {
        cli.everyStep = [texts, next = size_t{0}](VirtualCli& c) mutable {
            if (next < texts.size() && c.errSoFar().find(texts[next]) != std::string::npos) {
                ++next;
                c.raiseSignal();
            }
        };
    }
    std::string path;
};

TEST_F(FlashInterrupted, OneInterruptLetsTheTransferFinish) {
    signalOn({"flash: 20%"});
    const CliResult r = cli.run({"flash", path, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the firmware transfer goes on"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("A second Ctrl-C abandons it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
    EXPECT_EQ(cli.logger.loader().packetsAccepted(), 1 + dataRecordsOf(image));
    EXPECT_TRUE(cli.logger.loader().finished());
}

TEST_F(FlashInterrupted, ASecondInterruptAbandonsTheTransferAndSaysHowToRecover) {
    signalOn({"flash: 20%", "the firmware transfer goes on"});
    const CliResult r = cli.run({"flash", path, "--yes"});
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("abandoned"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("keldervox-cli flash " + path + " --recover --yes --port"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_LT(cli.logger.loader().packetsAccepted(), 1 + dataRecordsOf(image));
    EXPECT_FALSE(cli.logger.loader().finished());
}

// An interrupt before the loader has erased anything ends the command at once.
TEST_F(FlashInterrupted, AnInterruptBeforeTheTransferErasesNothing) {
    signalOn({"REPEAT IF NECESSARY"});
    const CliResult r = cli.run({"flash", path, "--yes"});
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted before the transfer: nothing has been erased"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(cli.logger.loader().packetsAccepted(), 0);
}

}  // namespace
}  // namespace kv::test
