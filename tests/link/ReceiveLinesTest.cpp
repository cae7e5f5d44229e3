/*
 * Checks ReceiveLines, which splits received text events into CR-terminated lines. It holds an
 * unterminated tail as pending across calls and remembers the last completed line.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "link/ReceiveLines.h"

namespace kv::test {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* what;
    // Fed in order to a single ReceiveLines; pending is the unterminated tail expected after the
    // last event.
    std::vector<std::string> events;
    Lines lines;  // all lines completed, over all events
    std::string pending;
};

class ReceiveLinesSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ReceiveLinesSplit, CompletesEachLineOnceWhole) {
    const SplitCase& c = GetParam();
    ReceiveLines rx;
    Lines all;
    for (const auto& event : c.events) {
        // Each event's lines are appended to all before the next Split call.
        const auto& lines = rx.Split(event);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(all, c.lines);
    EXPECT_EQ(rx.pending(), c.pending);
    if (!c.lines.empty()) {
        EXPECT_EQ(rx.lastComplete, c.lines.back());
    }
}

// Traced example: "ab", "", "cd", "e\rf" completes only "abcde\r" and leaves "f" pending; with CR
// LF pairs, the LF stays at the start of the next line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveLinesSplit,
    ::testing::Values(
        SplitCase{"one line", {"0123\r"}, {"0123\r"}, ""},
        SplitCase{"several lines in one event", {"a\rbb\rccc\r"}, {"a\r", "bb\r", "ccc\r"}, ""},
        SplitCase{"a line split over events", {"01", "23\r"}, {"0123\r"}, ""},
        SplitCase{"split over three events", {"ab", "", "cd", "e\rf"}, {"abcde\r"}, "f"},
        SplitCase{"pending joins only the first line", {"x", "y\rz\r"}, {"xy\r", "z\r"}, ""},
        SplitCase{"CR alone", {"\r\r"}, {"\r", "\r"}, ""},
        SplitCase{
            "CR LF pairs: the LF begins the next line", {"a\r\nb\r\n"}, {"a\r", "\nb\r"}, "\n"},
        SplitCase{"no CR at all", {"abc", "def"}, {}, "abcdef"},
        SplitCase{"control and high bytes are kept",
                  {std::string("a\x04\xff\x01\r", 5)},
                  {std::string("a\x04\xff\x01\r", 5)},
                  ""},
        SplitCase{"nothing", {""}, {}, ""}),
    [](const auto& info) {
        // Makes a test name by turning every non-alphanumeric character of what into an
        // underscore, so "CR alone" becomes "CR_alone".
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(ReceiveLines, EachEventReportsOnlyItsOwnLines) {
    ReceiveLines rx;
    EXPECT_EQ(rx.Split("a\rb"), (Lines{"a\r"}));
    EXPECT_TRUE(rx.Split("c").empty());
    EXPECT_EQ(rx.lastComplete, "a\r");  // an event completing nothing keeps the last line
    EXPECT_EQ(rx.Split("\r"), (Lines{"bc\r"}));
}

TEST(ReceiveLines, ClearForgetsPendingAndLastLine) {
    ReceiveLines rx;
    rx.Split("old\rhalf");
    rx.Clear();
    EXPECT_EQ(rx.pending(), "");
    EXPECT_EQ(rx.lastComplete, "");
    EXPECT_EQ(rx.Split("new\r"), (Lines{"new\r"}));
}

// A line longer than any of the logger's is held only to a bound, then completed cut, so text
// without a CR cannot fill the memory; a line of the longest length stays whole.
TEST(ReceiveLines, LongLinesAreBoundedAndFloodsSplit) {
    ReceiveLines rx;
    const std::string big(10000, 'x');
    // Ten 1000-character chunks with no CR: pending must stay within kLongestReceivedLine + 1 and
    // be flagged as cut.
    for (int i = 0; i < 10; ++i) rx.Split(big.substr(i * 1000, 1000));
    EXPECT_TRUE(rx.pendingCut());
    EXPECT_LE(rx.pending().size(), kLongestReceivedLine + 1);
    // The CR then completes one line, marked as cut, that still begins with the original text.
    const Lines cut = rx.Split("\r");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(ReceiveLines::IsCut(cut[0]));
    EXPECT_EQ(cut[0].substr(0, 100), big.substr(0, 100));
    // Exactly kLongestReceivedLine characters plus a CR is within the bound, so the line comes
    // back whole and unmarked.
    const std::string longest(kLongestReceivedLine, 'y');
    const Lines whole = rx.Split(longest + "\r");
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_FALSE(ReceiveLines::IsCut(whole[0]));
    EXPECT_EQ(whole[0], longest + "\r");

    std::string flood;
    // This is 5000 short lines of 13 characters each in one event; the bound applies per line, so
    // all 5000 are returned.
    for (int i = 0; i < 5000; ++i) flood += "0123,01,line\r";
    EXPECT_EQ(rx.Split(flood).size(), 5000u);
}

}  // namespace
}  // namespace kv::test
