#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ports/Dialogs.h"

namespace kv::cli {

// The message boxes of a program without a window. Every box is written to the error stream
// as "Title: text" (a box without a title of its own shows the program's name, as in the
// window). Questions are answered from the command's flags: --yes answers Yes and OK; without
// it a question is answered No or Cancel, so nothing is done that the user did not ask for,
// and the command then ends with exit code 5. Retry/Cancel boxes report a link that failed
// (logger not found, a load that keeps failing): there is nobody to fix the cable, so they
// are answered Cancel and the command ends with exit code 3.
class HeadlessDialogs : public Dialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
    };

    HeadlessDialogs(std::ostream& err, bool answerYes) : err_(err), yes_(answerYes) {}

    Answer messageBox(const std::string& text, const std::string& title, Buttons buttons,
                      Icon icon) override;
    // The details follow the box on the error stream: the ports tried and why each failed
    // (absent, busy, permission denied with the 'dialout' advice), as the window unfolds them.
    Answer messageBoxWithDetails(const std::string& text, const std::string& title, Buttons buttons,
                                 Icon icon, const std::string& details) override;
    // File names come from the command line; a file dialog is a question nobody answers.
    std::optional<std::string> openFile(const std::string& title, const std::string& initialName,
                                        const std::string& filter) override;

    // The exit code the boxes shown so far call for, 0 while none; the first one stands.
    int failure() const { return failure_; }
    // The box (and its details) that set failure(); empty while none did.
    const std::string& failureText() const { return failureText_; }
    const std::vector<Shown>& shown() const { return shown_; }

    // "Title: text" with the box's lines on lines of their own; a title's own closing colon
    // is not doubled.
    static std::string Line(const std::string& text, const std::string& title);

private:
    void fail(int code);
    // Notes the box and answers it from the flags.
    Answer Respond(const std::string& text, const std::string& title, Buttons buttons);

    std::ostream& err_;
    bool yes_;
    int failure_ = 0;
    std::string failureText_;
    std::string current_;  // the box being answered, with its details
    std::vector<Shown> shown_;
};

}  // namespace kv::cli
