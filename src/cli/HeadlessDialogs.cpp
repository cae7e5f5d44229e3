#include "cli/HeadlessDialogs.h"

#include "cli/ExitCodes.h"

namespace kv::cli {

namespace {

constexpr const char* kProgramTitle = "Keldervox GUI";

// Titles of the boxes that refuse an entry. The coefficient encoder's boxes keep the misspelt
// title the program has always shown; a refusal is a refusal whichever spelling it wears.
bool isEntryRefusal(const std::string& title) {
    return title == "Entry Error:" || title == "Ertry Error:";
}

// Titles of the boxes that say the logger could not be reached or stopped answering.
bool isLinkFailure(const std::string& title) {
    return title == "Communications Error:" || title == "COMMUNICATIONS ERROR" ||
           title == "Communication Error";
}

}  // namespace

std::string HeadlessDialogs::Line(const std::string& text, const std::string& title) {
    std::string line = title.empty() ? std::string(kProgramTitle) : title;
    // Most titles end in a colon of their own ("Entry Error:"); it is not doubled.
    line += line.ends_with(':') ? " " : ": ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            line += text[i];
            continue;
        }
        line += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return line;
}

void HeadlessDialogs::fail(int code) {
    if (failure_ == 0) failure_ = code;
}

Dialogs::Answer HeadlessDialogs::messageBox(const std::string& text, const std::string& title,
                                            Buttons buttons, Icon) {
    shown_.push_back({text, title});
    err_ << Line(text, title) << std::endl;
    switch (buttons) {
        case Buttons::Ok:
            if (isLinkFailure(title)) fail(kExitNoLogger);
            if (isEntryRefusal(title)) fail(kExitUsage);
            if (title.starts_with("File Error")) fail(kExitFile);
            return Answer::Ok;
        case Buttons::RetryCancel:
            fail(kExitNoLogger);
            return Answer::Cancel;
        case Buttons::YesNo:
        case Buttons::OkCancel:
            break;
    }
    const bool yesNo = buttons == Buttons::YesNo;
    if (yes_) return yesNo ? Answer::Yes : Answer::Ok;
    err_ << "keldervox-cli: not answered; --yes answers " << (yesNo ? "Yes" : "OK") << std::endl;
    fail(kExitUnanswered);
    return yesNo ? Answer::No : Answer::Cancel;
}

std::optional<std::string> HeadlessDialogs::openFile(const std::string& title,
                                                     const std::string& initialName,
                                                     const std::string&) {
    shown_.push_back({initialName, title});
    err_ << Line("choose a file (" + initialName + ")", title) << std::endl;
    err_ << "keldervox-cli: not answered; give the file on the command line" << std::endl;
    fail(kExitUnanswered);
    return std::nullopt;
}

}  // namespace kv::cli
