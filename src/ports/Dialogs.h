#pragma once

#include <optional>
#include <string>

namespace kv {

// Modal boxes the user must answer. Texts use CR ("\r") between lines, exactly as built by the
// engine; the ui turns them into line breaks. An empty title shows the program's name.
class Dialogs {
public:
    // NotFound: the not-found prompt's Retry (the default), "Choose Port...", "Work Offline"
    // and Cancel, so that a wrong port or a missing logger never locks the user out.
    enum class Buttons { Ok, OkCancel, YesNo, RetryCancel, NotFound };
    enum class Icon { None, Warning };
    enum class Answer { Ok, Cancel, Yes, No, Retry, ChoosePort, WorkOffline };

    virtual ~Dialogs() = default;

    virtual Answer messageBox(const std::string& text, const std::string& title,
                              Buttons buttons = Buttons::Ok, Icon icon = Icon::None) = 0;

    // The same box with a details text the user can unfold (what was tried, how to fix it).
    // Front ends that cannot show details show the box alone.
    virtual Answer messageBoxWithDetails(const std::string& text, const std::string& title,
                                         Buttons buttons, Icon icon, const std::string& details) {
        (void)details;
        return messageBox(text, title, buttons, icon);
    }

    // Open-file dialog; nothing when the user cancels.
    virtual std::optional<std::string> openFile(const std::string& title,
                                                const std::string& initialName,
                                                const std::string& filter) = 0;
    // Save-file dialog; nothing when the user cancels. A front end without a dialog of its own
    // for saving answers it as it answers the open-file dialog.
    virtual std::optional<std::string> saveFile(const std::string& title,
                                                const std::string& initialName,
                                                const std::string& filter) {
        return openFile(title, initialName, filter);
    }
};

}  // namespace kv
