// Faults over the whole upgrade, one case a row: what the user, the line or the loader does, and
// what must come of it. None of them may end in an upgrade reported that was not completed, or
// in a logger that cannot be reached again.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "LoaderRig.h"

namespace kv::test {
namespace {

// Where in the transfer the fault strikes.
constexpr int kFaultAtRecord = 60;
constexpr int kMaxNaksInARow = 20;

enum class Ends { Completed, GaveUp, Refused };

class LoaderFault;

struct Fault {
    const char* name;
    // Before the image is chosen (the image's text can be changed here).
    std::function<void(LoaderFault&)> before;
    // At record kFaultAtRecord of the transfer; null: nothing happens there.
    std::function<void(LoaderFault&)> during;
    Ends ends;
    // The box that says so (for Refused and GaveUp), or part of it.
    std::string says;
};

class LoaderFault : public LoaderEndToEnd, public ::testing::WithParamInterface<Fault> {
public:
    // Public for the table's rows.
    using LoaderEndToEnd::engine;
    using LoaderEndToEnd::imageText;
    using LoaderEndToEnd::logger;
    using LoaderEndToEnd::nowMs;
    using LoaderEndToEnd::port;
    using LoaderEndToEnd::run;
};

void cutShort(LoaderFault& t) {
    // As "head -n N" cuts a file: whole lines, the end record gone.
    std::string& text = t.imageText;
    std::size_t at = 0;
    for (int line = 0; line < 40; ++line) at = text.find('\n', at) + 1;
    text.resize(at);
}

void overlap(LoaderFault& t) {
    // A second record over the first one's bytes: flash would keep the AND of the two.
    std::string& text = t.imageText;
    const std::size_t second = text.find('\n') + 1;
    text.insert(second, kLoggerFirst + "\r\n");
}

TEST_P(LoaderFault, EndsAsItMust) {
    const Fault& fault = GetParam();
    if (fault.before) fault.before(*this);
    const bool ready = engine.firmware.FlashImage(folder.write("KV317.HEX", imageText));
    if (fault.ends == Ends::Refused) {
        EXPECT_FALSE(ready);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_NE(dialogs.last().text.find(fault.says), std::string::npos) << dialogs.last().text;
        // The technician presses the buttons anyway: nothing is erased.
        logger.enterLoader(nowMs);
        run(5000);
        EXPECT_FALSE(logger.loader().erased());
        EXPECT_EQ(engine.Upgrade, 0);
        return;
    }
    ASSERT_TRUE(ready) << (dialogs.shown.empty() ? "" : dialogs.last().text);
    run(500);
    logger.enterLoader(nowMs);
    if (fault.during) {
        ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
        fault.during(*this);
    }
    ASSERT_TRUE(runUntil([&] { return finished(); }, 90000));
    if (fault.ends == Ends::Completed) {
        EXPECT_EQ(engine.loader.result, UpgradeResult::Completed);
        EXPECT_TRUE(logger.loader().finished());
        expectProgramIsTheImage();
        return;
    }
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
    EXPECT_FALSE(logger.loader().finished());
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, fault.says);
    EXPECT_EQ(dialogs.last().title, "OS Upgrade Error:");
    EXPECT_EQ(engine.Upgrade, 0);
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
}

const char* const kEraseFailure =
    "Erase Failure.  Please start over.\r\nPress all four buttons on Keldervox.\r\nTurn the "
    "Keldervox back on and try again.";

INSTANTIATE_TEST_SUITE_P(
    Upgrade, LoaderFault,
    ::testing::Values(
        Fault{"CutImage", cutShort, nullptr, Ends::Refused,
              "the image has no end record: the file may be cut short"},
        Fault{"OverlappingRecords", overlap, nullptr, Ends::Refused,
              "Line 2: data at an address an earlier record already wrote"},
        // The line goes away: the time-outs run on, and nothing more is sent.
        Fault{"LoggerSwitchedOff", nullptr,
              [](LoaderFault& t) { t.logger.powerOff(t.nowMs); },
              Ends::GaveUp, "Please start over."},
        Fault{"CableRemovedAndPluggedBack", nullptr,
              [](LoaderFault& t) {
                  t.port.unplug();
                  t.run(50);
                  t.port.replug();
              },
              Ends::GaveUp, "Please start over."},
        // A loader that refuses everything: bounded, then given up as after time-outs.
        Fault{"NaksForEver",
              [](LoaderFault& t) { t.logger.nakNextPackets(1000000); },
              nullptr, Ends::GaveUp, kEraseFailure},
        Fault{"NaksForEverWhileWriting", nullptr,
              [](LoaderFault& t) { t.logger.nakNextPackets(1000000); },
              Ends::GaveUp, "Please start over."},
        // A few NAKs in a row (as a noisy line gives) are still resent.
        Fault{"NineteenNaks", nullptr,
              [](LoaderFault& t) { t.logger.nakNextPackets(kMaxNaksInARow - 1); },
              Ends::Completed, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A transfer given up on a line that came back: not one packet more went into the device.
TEST_F(LoaderEndToEnd, NothingIsSentIntoADeviceThatCameBackUnderItsName) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
    port.unplug();
    run(50);
    const int taken = logger.loader().packetsAccepted() + logger.loader().packetsRejected();
    port.replug();
    ASSERT_TRUE(runUntil([&] { return finished(); }, 30000));
    EXPECT_EQ(logger.loader().packetsAccepted() + logger.loader().packetsRejected(), taken);
    EXPECT_EQ(engine.loader.result, UpgradeResult::GaveUp);
}

// The status line follows the transfer.
TEST_F(LoaderEndToEnd, StatusLineCountsTheRecords) {
    startUpgrade();
    ASSERT_TRUE(runUntil([&] { return engine.loader.recordsSent() >= kFaultAtRecord; }, 20000));
    // Drawn at the main tick: the record it names may lie a few packets back.
    const std::string& caption = engine.form.lblConnection.caption;
    int record = 0;
    int total = 0;
    ASSERT_EQ(std::sscanf(caption.c_str(), "Upgrading firmware: record %d of %d", &record, &total),
              2)
        << caption;
    EXPECT_GT(record, kFaultAtRecord / 2);
    EXPECT_LE(record, engine.loader.recordsSent());
    EXPECT_EQ(total, engine.loader.recordsTotal());
}

}  // namespace
}  // namespace kv::test
