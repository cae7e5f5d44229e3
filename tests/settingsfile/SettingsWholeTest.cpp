// A settings file is written whole or not at all, a cut file is never sent, a lost line ends a
// save or a load at once, and a block read over a damaging line is never kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "settingsfile/SettingsFileFormat.h"
#include "settingsfile/SettingsRig.h"

namespace kv::test {
namespace {

using sim::LoggerMemory;

const std::string kEarlier = std::string(kSettingsHeader) + "\r\nthe earlier save\r\n";

class SettingsWholeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.startUp()); }

    // The files in the test's folder: a save leaves no temporary file behind.
    size_t files() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(r.tmp.path("x").parent_path())) {
            ++n;
        }
        return n;
    }
    // Runs until the save has read `groups` groups.
    void untilGroups(size_t groups) {
        for (int guard = 0; guard < 60000 && save.groupsSaved().size() < groups; ++guard) {
            r.rig.run(10);
        }
        ASSERT_EQ(save.groupsSaved().size(), groups);
    }

    SettingsRig r;
    Form& f = r.form;
    SettingsSave& save = r.engine.settingsSave;
};

// A save that does not finish (cancelled, interrupted, its logger switched off) writes nothing:
// an earlier file, replaced or appended to, keeps exactly what it held; without one, no file
// and no temporary file is left.
TEST_F(SettingsWholeTest, ASaveThatDoesNotFinishLeavesTheEarlierFileAsItWas) {
    enum class End { Cancel, Interrupt, LoggerOff };
    struct Case {
        const char* name;
        End end;
        bool earlier;
        bool append;
    };
    const Case cases[] = {
        {"cancel, replace", End::Cancel, true, false},
        {"cancel, append", End::Cancel, true, true},
        {"cancel, new file", End::Cancel, false, false},
        {"interrupt, replace", End::Interrupt, true, false},
        {"interrupt, append", End::Interrupt, true, true},
        {"logger off, replace", End::LoggerOff, true, false},
        {"logger off, append", End::LoggerOff, true, true},
        {"logger off, new file", End::LoggerOff, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(r.tmp.path("s.txt"));
        if (c.earlier) r.tmp.write("s.txt", kEarlier);
        const size_t before = files();
        if (!r.logger.poweredOn()) {
            // Back on: CTS rises and the program reads the logger again.
            r.logger.powerOn(r.rig.nowMs);
            r.rig.run(3000);
            ASSERT_TRUE(r.rig.settle());
            ASSERT_TRUE(r.engine.SetupLoaded);
        }
        save.btnSendAll_Click();
        f.txtSSfilename.text = r.tmp.name("s.txt");
        save.CheckSSFile();
        save.Option5_Click();
        if (c.append) save.optSSappend_Click();
        r.dialogs.answers = {Dialogs::Answer::Ok};  // "You are about to write ..."
        save.Command3_Click();
        ASSERT_TRUE(save.running());
        untilGroups(4);
        switch (c.end) {
            case End::Cancel:
                save.butSScancel_Click();
                break;
            case End::Interrupt:
                save.Stop();
                break;
            case End::LoggerOff:
                r.logger.powerOff(r.rig.nowMs);
                // Within the main tick that sees CTS fall, not the command's long limit.
                r.rig.run(200);
                EXPECT_EQ(r.dialogs.last().title, "Communications Error:");
                EXPECT_TRUE(r.dialogs.last().text.starts_with("Keldervox disconnected.\r"))
                    << r.dialogs.last().text;
                EXPECT_TRUE(save.failed());
                break;
        }
        EXPECT_FALSE(save.running());
        r.rig.run(2000);
        EXPECT_EQ(files(), before);
        if (c.earlier) {
            EXPECT_EQ(r.tmp.read("s.txt"), kEarlier);
        } else {
            EXPECT_FALSE(std::filesystem::exists(r.tmp.path("s.txt")));
        }
        EXPECT_TRUE(r.engine.xmt.LineFree());
    }
}

// A file cut inside a group (a save stopped by an older program) is refused whole before the
// first line, naming the line where the group stops; the logger is not touched.
TEST_F(SettingsWholeTest, AFileCutInsideAGroupIsNotSent) {
    r.save(r.tmp.name("whole.txt"), false, 3, 5, true);
    ASSERT_TRUE(r.untilSaved());
    const std::string whole = r.tmp.read("whole.txt");
    ASSERT_FALSE(ScanSettingsFile(whole).refusal);
    // Cut in the middle of group 4's coefficient lines.
    const size_t cut = whole.find("Group # 4") + 200;
    r.tmp.write("cut.txt", whole.substr(0, cut));
    const size_t accepted = r.logger.acceptedLines().size();
    const auto memory = r.logger.memory().bytes();
    r.load(r.tmp.name("cut.txt"));
    r.rig.run(2000);
    EXPECT_FALSE(r.engine.LoadingFile);
    EXPECT_EQ(f.Label19.caption, "Error Message:");
    EXPECT_EQ(f.lblSUFxfer.caption.find("(line "), 0u) << f.lblSUFxfer.caption;
    EXPECT_NE(f.lblSUFxfer.caption.find("group # 4"), std::string::npos);
    for (size_t i = accepted; i < r.logger.acceptedLines().size(); ++i) {
        EXPECT_TRUE(r.logger.acceptedLines()[i].starts_with("GED XA"))
            << r.logger.acceptedLines()[i];
    }
    EXPECT_TRUE(r.logger.memory().bytes() == memory);
}

// A logger switched off during a load ends the transfer at once, saying how many lines it took.
TEST_F(SettingsWholeTest, ALoadWhoseLoggerIsSwitchedOffEndsAndSaysHowFarItGot) {
    r.save(r.tmp.name("all.txt"));
    ASSERT_TRUE(r.untilSaved());
    r.load(r.tmp.name("all.txt"));
    for (int guard = 0; guard < 60000 && r.engine.settingsLoad.linesSent() < 40; ++guard) {
        r.rig.run(10);
    }
    ASSERT_TRUE(r.engine.LoadingFile);
    r.logger.powerOff(r.rig.nowMs);
    r.rig.run(200);
    EXPECT_FALSE(r.engine.LoadingFile);
    EXPECT_TRUE(r.engine.settingsLoad.cut());
    const std::string text = r.dialogs.last().text;
    EXPECT_EQ(text,
              "Keldervox disconnected.\rThe file was not sent whole: the Keldervox holds 39 of "
              "309 lines of the file.");
    EXPECT_EQ(r.engine.settingsLoad.linesReached(), 39);
    EXPECT_TRUE(r.engine.xmt.LineFree());
}

// Closing the window during a save or a load asks first, saying what would be left half-done;
// "No" keeps it running.
TEST_F(SettingsWholeTest, ClosingDuringASaveOrALoadAsksAndSaysWhatWouldBeLeftHalfDone) {
    r.save(r.tmp.name("all.txt"));
    untilGroups(3);
    r.dialogs.answers = {Dialogs::Answer::No};
    EXPECT_FALSE(r.engine.ConfirmClose());
    EXPECT_NE(r.dialogs.last().text.find("(group 4 of 16 is being read): stopped now, nothing is "
                                         "written"),
              std::string::npos)
        << r.dialogs.last().text;
    EXPECT_TRUE(save.running());
    ASSERT_TRUE(r.untilSaved());

    r.load(r.tmp.name("all.txt"));
    for (int guard = 0; guard < 60000 && r.engine.settingsLoad.linesSent() < 16; ++guard) {
        r.rig.run(10);
    }
    r.dialogs.answers = {Dialogs::Answer::No};
    EXPECT_FALSE(r.engine.ConfirmClose());
    EXPECT_NE(r.dialogs.last().text.find("the logger would hold 15 of 309 lines of the file"),
              std::string::npos)
        << r.dialogs.last().text;
    EXPECT_TRUE(r.engine.LoadingFile);
    ASSERT_TRUE(r.untilLoaded());
    EXPECT_EQ(r.dialogs.last().text, "Transfer Complete");
    EXPECT_TRUE(r.engine.ConfirmClose());
}

// Over a line that garbles 0.5 % of the characters, a save of all sixteen groups either holds
// exactly what the logger holds, or fails with a message naming the group and writes nothing.
TEST(SettingsOverADamagingLine, ASaveEqualsTheLoggersMemoryOrFailsWithAMessage) {
    SettingsRig clean;
    ASSERT_TRUE(clean.startUp());
    clean.save(clean.tmp.name("clean.txt"));
    ASSERT_TRUE(clean.untilSaved());
    const std::string expected = clean.tmp.read("clean.txt");
    int failures = 0;
    int whole = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sim::LoggerConfig config = SettingsRig::FastLogger();
        config.corruptProbability = 0.005;
        config.seed = seed;
        SettingsRig damaged(true, config);
        // The damage may stop the start-up itself (the setup block never read whole).
        if (!damaged.startUp()) continue;
        damaged.save(damaged.tmp.name("d.txt"));
        ASSERT_TRUE(damaged.untilSaved());
        if (damaged.engine.settingsSave.failed()) {
            ++failures;
            bool named = false;
            for (const auto& box : damaged.dialogs.shown) {
                named |= box.text.starts_with("Group ") &&
                         box.text.find("did not read the same twice") != std::string::npos;
            }
            EXPECT_TRUE(named);
            EXPECT_FALSE(std::filesystem::exists(damaged.tmp.path("d.txt")));
            continue;
        }
        ++whole;
        EXPECT_EQ(damaged.tmp.read("d.txt"), expected);
    }
    EXPECT_GT(whole + failures, 0);
    // A block is kept once any two of its five reads agree: at this rate of damage (about one
    // reply in five) every save that starts finishes.
    EXPECT_EQ(failures, 0);
    std::cout << "over a damaging line: " << whole << " saves whole, " << failures
              << " failed with a message\n";
}

}  // namespace
}  // namespace kv::test
