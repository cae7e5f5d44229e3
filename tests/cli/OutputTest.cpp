// What the command line writes: the JSON result, the plain result, progress, and the boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/HeadlessDialogs.h"
#include "cli/Json.h"
#include "cli/Progress.h"

namespace kv::cli {
namespace {

TEST(Json, KeepsTheOrderOfKeysAndQuotesTexts) {
    JsonValue v = JsonValue::object();
    v.set("label", "Keldervox:  \"A\"\\\r\n\t\x01");
    v.set("group", 3);
    v.set("reversed", false);
    v.set("time", JsonValue());
    v.set("sent", JsonValue::Array{"STM 12:00:00", "SDT 01/02/24"});
    v.set("group", 4);  // replaced where it stands
    EXPECT_EQ(v.dump(),
              R"({"label": "Keldervox:  \"A\"\\\r\n\t\u0001", "group": 4, "reversed": false, )"
              R"("time": null, "sent": ["STM 12:00:00", "SDT 01/02/24"]})");
}

TEST(Json, NumbersReadBackToTheSameDouble) {
    // Each value must be printed with enough digits that strtod gives back the exact same double;
    // 1/3 and 1e300 would fail if the digits were cut short.
    for (const double d : {0.1, 1.0 / 3.0, -2.5e-17, 123456789.123456789, 1e300}) {
        const std::string text = JsonValue(d).dump();
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    }
    // JSON has no NaN, so NaN is written as null.
    EXPECT_EQ(JsonValue(std::nan("")).dump(), "null");
    // A short value keeps its shortest form, with no padding zeros.
    EXPECT_EQ(JsonValue(-0.5).dump(), "-0.5");
}

TEST(Json, PlainTextIsOneLinePerKeyAndOneIndentedLinePerItem) {
    JsonValue v = JsonValue::object();
    v.set("interval", "00:10:00");
    v.set("lines", JsonValue::Array{"SOV C2", "RST T"});
    v.set("backlight_time", JsonValue());
    // text() writes "key: value" per key. An array gets a bare "key:" line, then one line per item
    // indented by two spaces. Every line, including the last, ends with a newline.
    EXPECT_EQ(v.text(), "interval: 00:10:00\nlines:\n  SOV C2\n  RST T\nbacklight_time: null\n");
}

// A pipe or a log gets a line every ten percent, not one per percent.
TEST(Progress, LinesEveryTenPercentWithoutATerminal) {
    std::ostringstream err;
    {
        Progress p(err, false, "download");
        // With a total of zero no percent exists, so nothing is written.
        p.update(0, 0);  // nothing to do yet
        // These 401 calls produce only 11 lines. For example, done=40 gives 10%, and done=41 is
        // still 10%, so it adds no line.
        for (int done = 0; done <= 400; ++done) p.update(done, 400);
    }
    std::string expected;
    for (int percent = 0; percent <= 100; percent += 10) {
        expected += "download: " + std::to_string(percent) + "%\n";
    }
    EXPECT_EQ(err.str(), expected);
}

// The bar's line is ended when it is full, so the message after a transfer starts a line of its
// own instead of "...] 100%Down Load of new OS Completed:".
TEST(Progress, BarIsRedrawnInPlaceAndEndsItsLineWhenFull) {
    std::ostringstream err;
    // true selects the redrawn bar. The bar is 40 cells wide: 1 of 4 is 25%, which fills 10 cells.
    Progress p(err, true, "flash");
    p.update(1, 4);
    p.update(5, 4);  // more than all is all
    err << "Down Load of new OS Completed:";
    EXPECT_EQ(err.str(),
              "\rflash [##########..............................] 25%"
              "\rflash [########################################] 100%\n"
              "Down Load of new OS Completed:");
}

// Without a total and without a terminal, a line is written at each hundredth count (100, 200).
// finishCount adds the final 250 once. A second call repeats nothing, and a total of 0 writes
// nothing.
TEST(Progress, CountsWithoutATotalEveryHundredAndAtTheEnd) {
    std::ostringstream err;
    {
        Progress p(err, false, "download");
        for (int n = 1; n <= 250; ++n) p.count(n, "lines");
        p.finishCount(250, "lines");
        p.finishCount(250, "lines");  // said once
    }
    EXPECT_EQ(err.str(), "download: 100 lines\ndownload: 200 lines\ndownload: 250 lines\n");

    std::ostringstream none;
    {
        Progress p(none, false, "download");
        p.finishCount(0, "lines");  // an empty logger: nothing to count
    }
    EXPECT_EQ(none.str(), "");

    std::ostringstream terminal;
    {
        Progress p(terminal, true, "download");
        p.count(1, "lines");
        p.count(2, "lines");
        p.finishCount(2, "lines");
    }
    // On a terminal each count redraws the line with \r. finishCount only ends that line, without
    // writing the count again.
    EXPECT_EQ(terminal.str(), "\rdownload: 1 lines\rdownload: 2 lines\n");
}

// One box to show: its buttons and title, whether the yes flag was given, the answer expected, and
// the exit code expected from failure(), where 0 means none.
struct BoxCase {
    Dialogs::Buttons buttons;
    std::string title;
    bool yes;
    Dialogs::Answer answer;
    int failure;
};

TEST(HeadlessDialogs, AnswersFromTheFlagsAndNamesTheExitCode) {
    using B = Dialogs::Buttons;
    using A = Dialogs::Answer;
    // Ok boxes whose titles say Message or Warning fail nothing, while Error titles map to the
    // exit code of their kind. Questions get Yes or Ok with the yes flag, and otherwise No or
    // Cancel with kExitUnanswered. NotFound and RetryCancel boxes cancel even with the yes flag.
    const std::vector<BoxCase> cases{
        {B::Ok, "File Message:", false, A::Ok, 0},
        {B::Ok, "Communications Warning:", false, A::Ok, 0},
        {B::Ok, "Communications Error:", false, A::Ok, kExitNoLogger},
        {B::Ok, "Entry Error:", false, A::Ok, kExitUsage},
        {B::Ok, "File Error 76 W", false, A::Ok, kExitFile},
        {B::NotFound, "COMMUNICATIONS ERROR", true, A::Cancel, kExitNoLogger},
        {B::RetryCancel, "Communication Error", false, A::Cancel, kExitNoLogger},
        {B::YesNo, "File Warning:", true, A::Yes, 0},
        {B::YesNo, "File Warning:", false, A::No, kExitUnanswered},
        {B::OkCancel, "Upgrade Warning!", true, A::Ok, 0},
        {B::OkCancel, "Upgrade Warning!", false, A::Cancel, kExitUnanswered},
    };
    for (const BoxCase& c : cases) {
        std::ostringstream err;
        HeadlessDialogs dialogs(err, c.yes);
        EXPECT_EQ(dialogs.messageBox("text", c.title, c.buttons, Dialogs::Icon::None), c.answer)
            << c.title;
        EXPECT_EQ(dialogs.failure(), c.failure) << c.title;
        // A title ending in ':' is followed by one space; any other title gets ": " added.
        const std::string head = c.title.ends_with(':') ? c.title + " " : c.title + ": ";
        EXPECT_TRUE(err.str().starts_with(head + "text\n")) << err.str();
        const bool unanswered = c.failure == kExitUnanswered;
        // Only an unanswered question prints the hint about --yes.
        EXPECT_EQ(err.str().find("not answered; --yes answers") != std::string::npos, unanswered)
            << err.str();
    }
}

// The not-found box's details (why each port failed) go to the error stream and into the
// failure a --json caller reads.
TEST(HeadlessDialogs, DetailsFollowTheBoxAndNameTheFailure) {
    std::ostringstream err;
    HeadlessDialogs dialogs(err, false);
    const std::string details =
        "Ports tried:\n  port 1 (/dev/ttyS0): permission denied\n\nPermission denied: ... "
        "'dialout' group\n";
    dialogs.messageBoxWithDetails("Keldervox NOT FOUND\rPlease be sure", "COMMUNICATIONS ERROR",
                                  Dialogs::Buttons::NotFound, Dialogs::Icon::Warning, details);
    // The \r inside the text becomes a newline, and the details follow the box line unchanged.
    EXPECT_EQ(err.str(), "COMMUNICATIONS ERROR: Keldervox NOT FOUND\nPlease be sure\n" + details);
    EXPECT_EQ(dialogs.failure(), kExitNoLogger);
    EXPECT_NE(dialogs.failureText().find("permission denied"), std::string::npos);
    EXPECT_NE(dialogs.failureText().find("dialout"), std::string::npos);
}

TEST(HeadlessDialogs, FirstFailureStandsAndFileDialogsAreNotAnswered) {
    std::ostringstream err;
    HeadlessDialogs dialogs(err, true);
    // A file dialog gets no answer even with the yes flag, and it sets kExitUnanswered. The
    // Communications Error that follows does not replace that first failure, yet both dialogs are
    // recorded in shown().
    EXPECT_EQ(dialogs.openFile("Select File", "KV316.hex", "*.hex"), std::nullopt);
    dialogs.messageBox("Keldervox not Responding.", "Communications Error:", Dialogs::Buttons::Ok,
                       Dialogs::Icon::None);
    EXPECT_EQ(dialogs.failure(), kExitUnanswered);
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST(HeadlessDialogs, BoxLinesBecomeLinesAndUntitledBoxesShowTheProgramsName) {
    // Both \r and \r\n become \n. An empty title is replaced by the program's name.
    EXPECT_EQ(HeadlessDialogs::Line("A\rB\r\nC", "Entry Error:"), "Entry Error: A\nB\nC");
    EXPECT_EQ(HeadlessDialogs::Line("BUSY... Please try again in a moment.", ""),
              "Keldervox GUI: BUSY... Please try again in a moment.");
}

}  // namespace
}  // namespace kv::cli
