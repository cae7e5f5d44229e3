#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "link/SearchReport.h"

namespace kv {

class Engine;

inline constexpr int kLastSearchedPort = 8;  // ports up to here are tried even when absent
// The port layer maps numbers 1 to 32 to devices; a search that finds every port open stops
// after probing this one.
inline constexpr int kHighestPort = 32;

// Identification texts begin with one of these, 35 characters each.
inline constexpr std::string_view kMakerPrefix = "Varsko Designs, Inc.; Firmware Ver.";
inline constexpr std::string_view kDealerPrefix = "Quendal Instruments ; Firmware Ver.";
inline constexpr size_t kMakerTextLength = 73;
inline constexpr size_t kDealerTextLength = 70;
inline constexpr size_t kMinIdentReply = 64;
inline constexpr size_t kMinIdentText = 40;
inline constexpr size_t kLastPrefixPosition = 15;

// The identification line and the setup block fetch, both queued behind a CR.
inline constexpr std::string_view kIdentLine = "\rRST";
inline constexpr std::string_view kSetupFetchLine = "\rGED XA00000";

// True when an identification text (from its prefix on) has every field where it belongs: the
// blank after the prefix, a version of the form d.dd, "S/N " at position 53 and a serial number
// of at least as many letters or digits as the serial label shows for its form. A line that lost
// or garbled characters fails one of these.
bool IdentificationWellFormed(std::string_view text);
// Letters and digits a serial number of this form (its first two characters) has at least.
size_t SerialLength(std::string_view form);

// Port search, identification parse, version notices, "UPDATE  Displays" and demo entry.
class PortSearch {
public:
    explicit PortSearch(Engine& engine) : e_(engine) {}

    void FindLogger();
    bool OpenPort();
    // False when the reply carries an identification prefix but lost or garbled characters
    // elsewhere: nothing is taken from it, and the transmitter asks again.
    bool srvSNstring(const std::string& reply);
    void Command4_Click();  // "UPDATE  Displays"
    void EnterDemoMode();
    // The user chose another port, or all of them: forget the logger that was and search anew.
    void Restart();
    // A port chosen in demo mode: asks whether to leave the demo for it; true when the choice
    // may go ahead (not in demo mode, or the user said OK, and the demo is left).
    bool ConfirmLeavingDemo(const std::string& device);
    // Demo mode ends: nothing of the demo's invented logger is taken for a real one.
    void LeaveDemoMode();

    // What the last round of the search met on each port.
    SearchReport report;

    // "Choose Port..." on the not-found prompt: the front end shows its port list; the user's
    // pick starts a new search through Restart(). Without it the answer just ends the search.
    std::function<void()> choosePort;

    // Label text for lblKeldervox from an accepted identification text.
    static std::string SerialLabel(const std::string& snString);
    static std::string RequiredUpgradeNotice();
    static std::string RecommendedUpgradeNotice();

private:
    void ShowUpgradeNotice(const std::string& text);
    void UpgradeNotices();
    // The prompt's words: the described ones, or the permission problem that hides the logger.
    std::string NotFoundText() const;
    bool NotFoundPrompt();  // true: search again
    bool DemoOffer();       // true: the user entered the demo mode

    Engine& e_;
};

}  // namespace kv
