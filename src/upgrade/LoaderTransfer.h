#pragma once

#include <cstddef>
#include <string>

#include "upgrade/HexImage.h"

namespace kv {

class Engine;

// How the last upgrade ended, for the command line and the tests.
enum class UpgradeResult { None, Completed, GaveUp, Cancelled };

// The transfer through the microconverter's serial download loader: recognise its
// announcement, erase, send the image record by record, resend on NAK and on silence, end with
// the 00 byte. Driven by port events and the main tick's watchdog; one packet in flight.
class LoaderTransfer {
public:
    explicit LoaderTransfer(Engine& engine) : e_(engine) {}

    // The checked image stays held from the image check to the end of the transfer. It is
    // read whole at the check, so what is sent is exactly what was checked.
    void HoldImage(HexImage image);
    void ReleaseImage();
    bool imageHeld() const { return held_; }

    // Text-mode receive events: the last line this event completed.
    void LoaderIdentification(const std::string& lastLine);
    void SendLoaderPacket(const std::string& text);
    // Binary-mode receive event: the loader's ACK or NAK.
    void ReceiveBinary();
    // The port reports its output drained.
    void SendDrained();
    // The watchdog has expired while the loader runs (Upgrade above 1).
    void LoaderRetries();
    // Each main tick: notices a port that closed or went away during the transfer.
    void WatchLine();

    // The record whose packet was sent last (the image's first record after the check).
    std::string HexLine;
    UpgradeResult result = UpgradeResult::None;

    // What a stop now would leave undone, while the transfer holds the line.
    std::string HalfDoneText() const;

    int recordsSent() const { return static_cast<int>(sent_); }
    int recordsTotal() const { return static_cast<int>(image_.records.size()); }

private:
    void StartTransfer(int upgradeState, const std::string& foundText);
    void NextRecord();
    void Complete();
    void GiveUp();
    // "record n of m" of the transfer under way.
    std::string RecordText() const;
    // The give-up message when the logger went away (CTS low or the device gone).
    std::string DisconnectedText(bool erasing) const;
    void ShowProgress();

    Engine& e_;
    HexImage image_;
    bool held_ = false;
    std::size_t sent_ = 0;   // records whose packet has gone out; HexLine is record sent_ - 1
    int naksInARow_ = 0;     // NAKs since the last ACK
    bool lineLost_ = false;  // the port went away during this transfer: nothing more is sent
};

}  // namespace kv
