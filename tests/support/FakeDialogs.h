#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"

namespace kv::test {

// Records every box the program shows and answers from a script. Without a scripted answer
// an OK box answers Ok and any other box its cautious answer (Cancel or No).
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
        Buttons buttons;
        Icon icon;
        std::string details;  // the unfoldable details, when the box has them
    };

    std::vector<Shown> shown;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> files;
    // Called while a box is "open", before it is answered (to simulate ticks during a modal box).
    std::function<void(const Shown&)> whileOpen;

    Answer messageBox(const std::string& text, const std::string& title, Buttons buttons,
                      Icon icon) override;
    Answer messageBoxWithDetails(const std::string& text, const std::string& title, Buttons buttons,
                                 Icon icon, const std::string& details) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& initialName,
                                        const std::string& filter) override;

    // Texts of all boxes shown, for compact assertions.
    std::vector<std::string> texts() const;
    const Shown& last() const { return shown.back(); }

private:
    std::string pendingDetails_;
};

}  // namespace kv::test
