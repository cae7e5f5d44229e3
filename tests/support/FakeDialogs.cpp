/*
 * Records each box in `shown` before answering it. The answer comes from the front of the scripted
 * queue or, once that is empty, from the cautious default for the box's buttons. openFile hands
 * out the scripted files in the same first-in, first-out way.
 */
#include "support/FakeDialogs.h"

namespace kv::test {

Dialogs::Answer FakeDialogs::messageBox(const std::string& text, const std::string& title,
                                        Buttons buttons, Icon icon) {
    shown.push_back({text, title, buttons, icon, pendingDetails_});
    // Cleared at once so details left by messageBoxWithDetails belong to this one box only and
    // never to the next plain one.
    pendingDetails_.clear();
    // Runs after the box is recorded, so the callback can read shown.back(), and before any
    // scripted answer is taken.
    if (whileOpen) whileOpen(shown.back());
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
        case Buttons::NotFound:
            return Answer::Cancel;
    }
    return Answer::Cancel;
}

Dialogs::Answer FakeDialogs::messageBoxWithDetails(const std::string& text,
                                                   const std::string& title, Buttons buttons,
                                                   Icon icon, const std::string& details) {
    // The answer comes from the plain box; the details ride along on the record of it.
    pendingDetails_ = details;
    return messageBox(text, title, buttons, icon);
}

std::optional<std::string> FakeDialogs::openFile(const std::string&, const std::string&,
                                                 const std::string&) {
    // An exhausted script answers as a cancelled dialog; a queued nullopt does the same for that
    // one call.
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
}

std::vector<std::string> FakeDialogs::texts() const {
    std::vector<std::string> out;
    for (const auto& s : shown) out.push_back(s.text);
    return out;
}

}  // namespace kv::test
