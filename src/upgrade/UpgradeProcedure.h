#pragma once

#include <string>

namespace kv {

class Engine;

// The "Upgrade Notice" panel's pages before the transfer: the notice, choosing the image file,
// testing it, and the instructions that put the logger into its download loader.
class UpgradeProcedure {
public:
    explicit UpgradeProcedure(Engine& engine) : e_(engine) {}

    void butContinueUpgrade_Click();  // "OK"
    void Browse_Click();              // "BROWSE"
    void txtHexFilename_Change();     // the user edited the name
    void txtHexFilename_Enter();      // Enter in the name box
    void butAbortUpgrade_Click();     // "CANCEL"

    // The panel as the hidden upgrade command opens it: "OK" and "CANCEL", Upgrade 0.
    void OpenPanel();

    // "Flash this image": what a user does from the hidden command on, with `path` typed in
    // as the image. True when the image passed its checks and the instructions are shown; the
    // transfer then starts when the loader announces itself (see LoaderTransfer::result).
    bool FlashImage(const std::string& path);

private:
    void ShowFilePage();
    void TestImage();
    void ShowInstructions();

    Engine& e_;
};

}  // namespace kv
