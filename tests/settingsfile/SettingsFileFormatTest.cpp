// The settings file's lines: what counts as a command, how lines end, and what a file must not
// hold to be sent at all.

#include <gtest/gtest.h>

#include "settingsfile/SettingsFileFormat.h"

namespace kv {
namespace {

using namespace std::string_literals;

TEST(SettingsFileFormat, CommandLinesAreThreeCharactersWithoutLowerCaseThenABlank) {
    struct Case {
        const char* line;
        bool command;
    };
    const Case cases[] = {
        {"STT 0 mV   Group 1", true},
        {"RST T", true},
        {"ABC descriptor starting with three capitals", true},
        {"A1_ x", true},  // digits and marks have no case
        {"RST", false},   // no blank after the letters
        {"Settings from Keldervox S/N 2900000  02/03/24", false},
        {"Group # 1", false},
        {"sCV 00 0000000000", false},
        {"(Keldervox Setup File.  DO NOT move or modify this line.)", false},
        {"", false},
        {"    ", false},  // blanks: an editor's indentation, not a command
        {"S V 1", false},
        {"\tTT x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCommandLine(c.line), c.command) << c.line;
}

TEST(SettingsFileFormat, LinesEndAtCrLfLfOrCrAlone) {
    const std::vector<std::string> expected = {"a", "", "b", "c"};
    EXPECT_EQ(SplitLines("a\r\n\r\nb\r\nc\r\n"), expected);
    EXPECT_EQ(SplitLines("a\n\nb\nc\n"), expected);
    EXPECT_EQ(SplitLines("a\r\rb\rc"), expected);
    EXPECT_EQ(SplitLines("a\r\n\nb\rc"), expected);
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(SettingsFileFormat, ScanKeepsTheCommandsAndTheSecondLine) {
    const std::string file =
        std::string(kSettingsHeader) +
        "\r\nSettings from Keldervox S/N 2900000  02/03/24\r\n\r\nGroup # 1\r\n"
        "STT 0 mV   Group 1         \r\nNOS 07F\r\n\r\nRST T\r\nRST\r\n";
    const SettingsFileScan scan = ScanSettingsFile(file);
    EXPECT_TRUE(scan.header);
    EXPECT_FALSE(scan.refusal);
    EXPECT_EQ(scan.secondLine, "Settings from Keldervox S/N 2900000  02/03/24");
    EXPECT_EQ(scan.commands,
              (std::vector<std::string>{"STT 0 mV   Group 1         ", "NOS 07F", "RST T"}));
}

TEST(SettingsFileFormat, FilesThatMustNotBeSent) {
    const std::string header = std::string(kSettingsHeader) + "\r\n";
    struct Case {
        std::string content;
        bool header;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"", false, std::nullopt},
        {"\x7f"
         "ELF\x02\x01\x01\0\0\0",
         false, std::nullopt},
        {"(Keldervox Setup File.)\r\nSTT 0 x\r\n", false, std::nullopt},
        {header, true, std::nullopt},
        {header + "SCV 00 " + std::string(40, '0') + "\r\n", true,
         "(line 2 is too long for the Keldervox)"},
        // Not a command: too long does not matter, it is never sent.
        {header + "descriptor " + std::string(200, 'x') + "\r\n", true, std::nullopt},
        {header + "x\r\nSTT 0 \x01\x02\r\n", true,
         "(line 3 holds characters the Keldervox cannot take)"},
        {header + "STT 0 ab\0cd\r\n"s, true, "(not a text file)"},
        {header + std::string(kSettingsFileMaxBytes, 'x'), true,
         "(file too large for a Keldervox setup file)"},
    };
    for (const Case& c : cases) {
        const SettingsFileScan scan = ScanSettingsFile(c.content);
        EXPECT_EQ(scan.header, c.header) << c.content.substr(0, 60);
        EXPECT_EQ(scan.refusal, c.refusal) << c.content.substr(0, 60);
        if (scan.refusal) {
            EXPECT_TRUE(scan.commands.empty());
        }
    }
    const SettingsFileScan onlyHeader = ScanSettingsFile(header);
    EXPECT_FALSE(onlyHeader.hasSecondLine);
    EXPECT_TRUE(onlyHeader.commands.empty());
}

TEST(SettingsFileFormat, SavedLines) {
    EXPECT_EQ(GroupHeading(16), "Group # 16");
    EXPECT_EQ(DefaultDescriptor("Keldervox:  S/N 2900000  Ver 3.16", {2024, 2, 3}),
              "Settings from Keldervox S/N 2900000  02/03/24");
    EXPECT_EQ(DefaultDescriptor("", {2031, 12, 25}), "Settings from Keldervox S/N   12/25/31");
    const std::string title = SavedTitleLine(10, "mg/l ", "Amazon River Mud");
    EXPECT_EQ(title, "STT A mg/l Amazon River Mud");
    EXPECT_EQ(title.size(), 27u);
    // An unprogrammed group: the window's "?" for what the logger could not take back.
    EXPECT_EQ(SavedTitleLine(0, std::string(5, '\xFF'), std::string(16, '\xFF')),
              "STT 0 " + std::string(21, '?'));
    EXPECT_EQ(SavedGainsLine(2, {1, 10, 100, 0}, true), "SGV 2 01 0A 64 00 R");
    EXPECT_EQ(SavedGainsLine(15, {255, 0, 0, 0}, false), "SGV F FF 00 00 00");
}

}  // namespace
}  // namespace kv
