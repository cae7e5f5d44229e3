#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "UpgradeTestUtil.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {

inline constexpr const char* kSample = "aduc842_uart_shell_sdcc.hex";

inline sim::LoggerConfig loggerConfig(int loaderVersion = 1) {
    sim::LoggerConfig config;
    config.loaderVersion = loaderVersion;
    config.upgradedFirmware = "3.17";
    return config;
}

// An engine and the virtual logger, the sample image at hand, on the window's ticks.
class LoaderRig : public ::testing::Test, protected VirtualLoggerRig {
protected:
    explicit LoaderRig(sim::LoggerConfig config = loggerConfig())
        : VirtualLoggerRig(std::move(config)) {}

    TempFolder folder;
    std::string imageText;

    void SetUp() override {
        const auto sample = std::filesystem::path(KV_TESTDATA) / "hex" / kSample;
        if (!std::filesystem::exists(sample)) GTEST_SKIP() << sample << " not present";
        imageText = LoggerImageText(kSample);
        engine.AppFolder = folder.dir();
    }
    // Runs until the condition holds (checked every 10 ms), at most `limitMs`.
    template <typename Condition>
    bool runUntil(Condition done, int limitMs) {
        for (int t = 0; t < limitMs; t += 10) {
            if (done()) return true;
            run(10);
        }
        return done();
    }
    void expectProgramIsTheImage() {
        const auto data = ImageData(imageText);
        const auto& program = logger.loader().program();
        for (uint32_t a = 0; a < program.size(); ++a) {
            const auto it = data.find(a);
            ASSERT_EQ(program[a], it == data.end() ? 0xFF : it->second) << "address " << a;
        }
    }
};

// The whole upgrade from a logger that is found and identified.
class LoaderEndToEnd : public LoaderRig {
protected:
    explicit LoaderEndToEnd(sim::LoggerConfig config = loggerConfig())
        : LoaderRig(std::move(config)) {}

    void SetUp() override {
        LoaderRig::SetUp();
        if (IsSkipped()) return;
        // The backup before the erase has tests of its own.
        engine.firmware.backupFirst = false;
        engine.Form_Initialize();
        engine.Form_Load();
        run(3000);
        ASSERT_TRUE(engine.SetupLoaded);
    }
    // The technician's part: the image chosen and tested, then the logger's buttons.
    void startUpgrade() {
        ASSERT_TRUE(engine.firmware.FlashImage(folder.write("KV317.HEX", imageText)));
        run(500);
        logger.enterLoader(nowMs);
    }
    bool erased() { return !engine.ErasePending && engine.Upgrade >= 2; }
    bool finished() { return engine.loader.result != UpgradeResult::None; }
};

}  // namespace kv::test
