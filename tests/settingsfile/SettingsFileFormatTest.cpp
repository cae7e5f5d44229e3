// The settings file's lines: what counts as a command, how lines end, and what a file must not
// hold to be sent at all.

#include <gtest/gtest.h>

#include "settingsfile/SettingsFileFormat.h"

namespace kv {
namespace {

using namespace std::string_literals;

// The cases show what decides a command: the first three characters hold no lower-case letter and
// no blank or tab, and a blank follows them. "S V 1" fails on the blank among the three, "\tTT x"
// on the tab, "Group # 1" and "sCV" on their lower-case letters.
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

// CR LF counts as one line end even when an LF follows it, so "a\r\n\nb\rc" gives "a", then "" for
// the lone LF, then "b", then "c". A last line with no end of its own is still kept, and an end at
// the very close adds no empty line.
TEST(SettingsFileFormat, LinesEndAtCrLfLfOrCrAlone) {
    const std::vector<std::string> expected = {"a", "", "b", "c"};
    EXPECT_EQ(SplitLines("a\r\n\r\nb\r\nc\r\n"), expected);
    EXPECT_EQ(SplitLines("a\n\nb\nc\n"), expected);
    EXPECT_EQ(SplitLines("a\r\rb\rc"), expected);
    EXPECT_EQ(SplitLines("a\r\n\nb\rc"), expected);
    EXPECT_TRUE(SplitLines("").empty());
}

// The lines a save writes for group n (1 to 16), each ending in CR LF, heading first.
std::vector<std::string> SavedGroup(int n) {
    // Group n takes the hex digit at index n - 1, so group 1 is '0' and group 16 is 'F'. Any n
    // outside 1 to 16 reads past the table.
    const char digit = "0123456789ABCDEF"[n - 1];
    // For group 1 the title is "STT 0 mV   Group 1" plus nine blanks. That is 27 characters, the
    // length SavedTitleLine gives.
    std::vector<std::string> lines = {
        "Group # " + std::to_string(n),
        std::string("STT ") + digit + " mV   Group " + std::to_string(n) + std::string(9, ' ')};
    // The sixteen coefficient lines run from gain 3 down to gain 0, with the order falling from 3
    // to 0 inside each gain. The second hex digit is gain * 4 + order, so the lines go from SCV nF
    // down to SCV n0. With the heading, the title, SGV and NOS, a group has 20 lines.
    for (int gain = 3; gain >= 0; --gain) {
        for (int order = 3; order >= 0; --order) {
            lines.push_back(std::string("SCV ") + digit + "0123456789ABCDEF"[gain * 4 + order] +
                            " 0001800000");
        }
    }
    // The gains are 01, 0A, 64 and 00, with R for reversed outputs, in the form SavedGainsLine
    // writes below.
    lines.push_back(std::string("SGV ") + digit + " 01 0A 64 00 R");
    lines.push_back(std::string("NOS ") + digit + "7F");
    return lines;
}

// Every line gets CR LF, the last one too, as a save writes it.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

TEST(SettingsFileFormat, ScanKeepsTheCommandsAndTheSecondLine) {
    const std::vector<std::string> group = SavedGroup(1);
    const std::string file = std::string(kSettingsHeader) +
                             "\r\nSettings from Keldervox S/N 2900000  02/03/24\r\n\r\n" +
                             Joined(group) + "\r\nRST T\r\nRST\r\n";
    const SettingsFileScan scan = ScanSettingsFile(file);
    EXPECT_TRUE(scan.header);
    EXPECT_FALSE(scan.refusal);
    EXPECT_EQ(scan.secondLine, "Settings from Keldervox S/N 2900000  02/03/24");
    // The heading "Group # 1" is not a command and is not sent. "RST" is dropped too, since no
    // blank follows its letters.
    std::vector<std::string> expected(group.begin() + 1, group.end());
    expected.push_back("RST T");
    EXPECT_EQ(scan.commands, expected);
}

// A save that stopped part-way left a file whose last group is cut: such a file is refused
// whole, naming the line where the group stops. Whole groups, in any number, are sent.
TEST(SettingsFileFormat, AGroupCutShortRefusesTheWholeFile) {
    const std::string header = std::string(kSettingsHeader) + "\r\ndescriptor\r\n\r\n";
    const std::vector<std::string> g4 = SavedGroup(4);  // lines 4 to 23 of the file
    const auto without = [&](size_t index) {
        std::vector<std::string> lines = g4;
        lines.erase(lines.begin() + static_cast<long>(index));
        return Joined(lines);
    };
    const auto cutAfter = [&](size_t count) {
        return Joined(std::vector<std::string>(g4.begin(), g4.begin() + static_cast<long>(count)));
    };
    std::string lastCut = Joined(g4);
    lastCut.resize(lastCut.size() - 4);  // "NOS 37F\r\n" cut to "NOS 3"
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"whole", Joined(g4) + "\r\n" + Joined(SavedGroup(16)) + "\r\nSOV 1\r\n", std::nullopt},
        {"whole, no empty line after it", Joined(g4), std::nullopt},
        {"two saves appended", Joined(g4) + "\r\nmore\r\n\r\n" + Joined(g4), std::nullopt},
        {"only the heading", cutAfter(1), "(line 4 ends group # 4 before it is whole)"},
        {"cut after the title", cutAfter(2), "(line 5 ends group # 4 before it is whole)"},
        {"cut among the coefficients", cutAfter(11), "(line 14 ends group # 4 before it is whole)"},
        {"cut before the sampling", cutAfter(19), "(line 22 ends group # 4 before it is whole)"},
        {"last line cut short", lastCut, "(line 23 is not a whole line of group # 4)"},
        {"coefficient cut short", cutAfter(6) + "SCV 31 00018\r\n",
         "(line 10 is not a whole line of group # 4)"},
        {"title missing", without(1), "(line 22 ends group # 4 before it is whole)"},
        {"a coefficient missing", without(7), "(line 22 ends group # 4 before it is whole)"},
        {"gains missing", without(18), "(line 22 ends group # 4 before it is whole)"},
        {"a line of another group", cutAfter(3) + "SCV 5F 0001800000\r\n",
         "(line 7 is not a whole line of group # 4)"},
        {"a coefficient twice", cutAfter(3) + g4[2] + "\r\n",
         "(line 7 repeats a line of group # 4)"},
        {"next group cut", Joined(g4) + "\r\n" + Joined(SavedGroup(5)).substr(0, 200),
         "(line 35 is not a whole line of group # 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileScan scan = ScanSettingsFile(header + c.body);
        EXPECT_EQ(scan.refusal, c.refusal);
        // A refusal holds for the whole file: no command from it survives, not even those before
        // the faulty line.
        if (c.refusal) {
            EXPECT_TRUE(scan.commands.empty());
        }
    }
}

TEST(SettingsFileFormat, FilesThatMustNotBeSent) {
    const std::string header = std::string(kSettingsHeader) + "\r\n";
    struct Case {
        std::string content;
        bool header;
        std::optional<std::string> refusal;
    };
    // The ELF literal is split so that E and F are not read as further hex digits of \x7f. The NUL
    // case uses an s literal so the string keeps the bytes after \0. Files without the exact
    // header are not refused, only marked as having no header. An over-long line is refused only
    // when it is a command.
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
    // With only the header there is no second line and no command.
    const SettingsFileScan onlyHeader = ScanSettingsFile(header);
    EXPECT_FALSE(onlyHeader.hasSecondLine);
    EXPECT_TRUE(onlyHeader.commands.empty());
}

TEST(SettingsFileFormat, SavedLines) {
    EXPECT_EQ(GroupHeading(16), "Group # 16");
    // DefaultDescriptor takes the serial number from the identification text and writes the date
    // as MM/DD/YY. With an empty identification the serial is left blank.
    EXPECT_EQ(DefaultDescriptor("Keldervox:  S/N 2900000  Ver 3.16", {2024, 2, 3}),
              "Settings from Keldervox S/N 2900000  02/03/24");
    EXPECT_EQ(DefaultDescriptor("", {2031, 12, 25}), "Settings from Keldervox S/N   12/25/31");
    // Group 10 is written as digit 'A'. The five unit characters and the sixteen title characters
    // bring the line to 27.
    const std::string title = SavedTitleLine(10, "mg/l ", "Amazon River Mud");
    EXPECT_EQ(title, "STT A mg/l Amazon River Mud");
    EXPECT_EQ(title.size(), 27u);
    // Written exactly as read, the logger's Latin-1 bytes included (an unprogrammed group's FF
    // too); a control byte, which no line can carry, is "?".
    EXPECT_EQ(SavedTitleLine(0, "\xB5g/l ", "Caf\xE9 du Lac   "),
              "STT 0 \xB5g/l Caf\xE9 du Lac   ");
    EXPECT_EQ(SavedTitleLine(0, std::string(5, '\xFF'), std::string(16, '\xFF')),
              "STT 0 " + std::string(21, '\xFF'));
    EXPECT_EQ(
        SavedTitleLine(1, std::string(5, '\0'), std::string("A\rB\x03") + std::string(12, ' ')),
        "STT 1 ?????A?B?" + std::string(12, ' '));
    // Each gain is written as two upper-case hex digits, with " R" added only when the outputs are
    // reversed.
    EXPECT_EQ(SavedGainsLine(2, {1, 10, 100, 0}, true), "SGV 2 01 0A 64 00 R");
    EXPECT_EQ(SavedGainsLine(15, {255, 0, 0, 0}, false), "SGV F FF 00 00 00");
}

}  // namespace
}  // namespace kv
