/*
 * Tests the Qt side of the program's boxes, with RealClock checks at the end. Text helpers are
 * called directly and compared with expected strings. A modal box blocks messageBox in its own
 * event loop, so each box test queues a zero-delay timer before the call. When that callback runs
 * inside the loop, it finds the active modal widget, notes what it shows, and clicks a button. The
 * clicked button decides the returned answer.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "QtApp.h"
#include "front/RealClock.h"
#include "ui/QtDialogs.h"

namespace kv::test {
namespace {

TEST(QtDialogsText, CarriageReturnsBecomeLineBreaks) {
    // The message text goes through with its lines intact: a lone \r and a \r\n pair each become
    // one \n.
    EXPECT_EQ(QtDialogs::boxText("Keldervox NOT FOUND\rPlease be sure"),
              "Keldervox NOT FOUND\nPlease be sure");
    // "a\r\nb\rc" gives "a\nb\nc", so the pair is one break, not two.
    EXPECT_EQ(QtDialogs::boxText("a\r\nb\rc"), "a\nb\nc");
    EXPECT_EQ(QtDialogs::boxText("one line"), "one line");
}

TEST(QtDialogsText, EmptyTitleShowsTheProgramsName) {
    EXPECT_EQ(QtDialogs::boxTitle(""), "Keldervox GUI");
    EXPECT_EQ(QtDialogs::boxTitle("Entry Error:"), "Entry Error:");
}

// Given filters are description|pattern pairs, and pairs are joined with ";;". A trailing pipe
// adds nothing. A description without parentheses gets its patterns added in parentheses, with
// each ";" turned into a space. Empty input gives an empty list.
TEST(QtDialogsText, FiltersBecomeQtFilterLists) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"Hex files (*.hex)|*.hex|", "Hex files (*.hex)"},
        {"Text files (*.txt)|*.txt|Document files (*.doc)|*.doc|Data Files (*.dat)|*.dat|",
         "Text files (*.txt);;Document files (*.doc);;Data Files (*.dat)"},
        {"Pictures|*.bmp;*.png", "Pictures (*.bmp *.png)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Streaming c.given names the failing case in the report.
        EXPECT_EQ(QtDialogs::qtFilter(c.given), QString::fromLatin1(c.expected)) << c.given;
    }
}

// Answers the next modal box by pressing Enter on its default button, after noting what it showed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Must be called before messageBox, because no code after that call runs until the box closes. The
// timer fires inside the box's event loop.
void pressDefaultOfNextBox(BoxSeen& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If the box is not yet the active modal widget when the timer fires, the callback queues
        // itself again and keeps polling. `seen` is captured by reference, so it must outlive the
        // box.
        if (box == nullptr) {
            pressDefaultOfNextBox(seen);
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Clicking the default button is what Enter does, so the answer shows which button the box
        // made default.
        box->defaultButton()->click();
    });
}

TEST(QtDialogsBox, RetryCancelDefaultsToCancel) {
    qtApp();
    QtDialogs dialogs;
    BoxSeen seen;
    pressDefaultOfNextBox(seen);
    const auto answer =
        dialogs.messageBox("Keldervox NOT FOUND\rPlease be sure", "COMMUNICATIONS ERROR",
                           Dialogs::Buttons::RetryCancel, Dialogs::Icon::Warning);
    EXPECT_EQ(answer, Dialogs::Answer::Cancel);
    EXPECT_EQ(seen.title, "COMMUNICATIONS ERROR");
    EXPECT_EQ(seen.text, "Keldervox NOT FOUND\nPlease be sure");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// The not-found prompt: Retry is what Enter does; "Choose Port..." and "Work Offline" answer for
// themselves; Esc is still Cancel.
TEST(QtDialogsBox, NotFoundPromptOffersFourAnswersWithRetryTheDefault) {
    qtApp();
    QtDialogs dialogs;
    BoxSeen seen;
    pressDefaultOfNextBox(seen);
    const auto ask = [&dialogs] {
        return dialogs.messageBox("Keldervox NOT FOUND\rPlease be sure", "COMMUNICATIONS ERROR",
                                  Dialogs::Buttons::NotFound, Dialogs::Icon::Warning);
    };
    // This first ask is answered by pressDefaultOfNextBox, so Retry coming back proves it is the
    // default.
    EXPECT_EQ(ask(), Dialogs::Answer::Retry);

    const struct {
        const char* button;
        Dialogs::Answer answer;
    } cases[] = {
        {"C&hoose Port...", Dialogs::Answer::ChoosePort},
        {"Work &Offline", Dialogs::Answer::WorkOffline},
        {"Cancel", Dialogs::Answer::Cancel},
    };
    for (const auto& c : cases) {
        QStringList captions;
        // Each case queues its own callback before ask(), and `captions` is filled anew from each
        // fresh box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                captions << b->text();
            }
            // Cancel is pressed by its standard role rather than by a caption, the way Esc reaches
            // it.
            if (c.answer == Dialogs::Answer::Cancel) {
                box->button(QMessageBox::Cancel)->click();
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QLatin1String(c.button)) {
                    b->click();
                    return;
                }
            }
            // No caption matched, so Retry is clicked to close the box. The mismatch then shows in
            // the expectation below.
            box->button(QMessageBox::Retry)->click();
        });
        EXPECT_EQ(ask(), c.answer) << c.button;
        // Four buttons: Retry, Choose Port, Work Offline and Cancel.
        EXPECT_EQ(captions.size(), 4) << captions.join(QLatin1Char('|')).toStdString();
    }
}

TEST(QtDialogsBox, UntitledOkBoxShowsTheProgramsName) {
    qtApp();
    QtDialogs dialogs;
    BoxSeen seen;
    pressDefaultOfNextBox(seen);
    // With only text and title given, the box answers Ok and carries no icon.
    EXPECT_EQ(dialogs.messageBox("BUSY... Please try again in a moment.", ""), Dialogs::Answer::Ok);
    EXPECT_EQ(seen.title, "Keldervox GUI");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST(RealClock, PauseLastsAtLeastItsDuration) {
    RealClock clock;
    const auto start = std::chrono::steady_clock::now();
    clock.pause(std::chrono::milliseconds(30));
    // Only a lower bound is checked, since the pause may oversleep.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(RealClock, NowIsAPlausibleLocalTime) {
    const LocalTime t = RealClock().now();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.dayOfYear >= 1 && t.dayOfYear <= 366);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The not-found box carries the search's report as its details, and every box is wide enough
// for its title.
TEST(QtDialogsBox, DetailsGoIntoTheBoxAndTheTitleFits) {
    qtApp();
    QtDialogs dialogs;
    QString details;
    int width = 0;
    int needed = 0;
    // Reads the box while it is open, because detailedText and width are gone once Retry closes
    // it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        details = box->detailedText();
        width = box->width();
        needed = QtDialogs::titleWidth(box->windowTitle(), box->font());
        box->button(QMessageBox::Retry)->click();
    });
    const auto answer = dialogs.messageBoxWithDetails(
        "Keldervox NOT FOUND", "COMMUNICATIONS ERROR", Dialogs::Buttons::RetryCancel,
        Dialogs::Icon::Warning, "Ports tried:\n  port 1 (/dev/ttyS0): busy\n");
    EXPECT_EQ(answer, Dialogs::Answer::Retry);
    EXPECT_EQ(details, "Ports tried:\n  port 1 (/dev/ttyS0): busy\n");

    // The second box overwrites `width` and `needed`, so the expectation at the end checks this
    // untitled-details box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->detailedText().isEmpty());
        width = box->width();
        needed = QtDialogs::titleWidth(box->windowTitle(), box->font());
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.messageBox("Keldervox not Responding.", "Communications Error:");
    EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace kv::test
