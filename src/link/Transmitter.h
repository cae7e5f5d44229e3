#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/TextNumbers.h"

namespace kv {

class Engine;

// Protocol characters the transmitter sends.
inline constexpr char kCR = '\r';
inline constexpr char kCtrlC = 0x03;
inline constexpr char kDC1 = 0x11;
inline constexpr char kEOT = 0x04;
// The logger puts this right after the echo of the terminating CR when it accepts a line.
inline constexpr char kAcceptMark = '*';

// One tick of Timer2 is 10 ms; waits are counted in these ticks.
inline constexpr int kTransmitTickMs = 10;
// Blocking pause around Ctrl-C and before a resend.
inline constexpr int kCtrlCPauseMs = 100;
// Reply lengths the logger gives, echo included.
inline constexpr int kGroupReplyLength = 49;
inline constexpr int kIdentReplyLength = 71;
inline constexpr int kSetupReplyLength = 50;
// Watchdog floor and the wait while the loader erases, in main ticks.
inline constexpr int kMinWatchdogTicks = 20;
inline constexpr int kEraseWatchdogTicks = 40;
inline constexpr int kMaxAttempts = 6;  // first sending and five resends
// From this many failed attempts on, a reply no longer than the line means the logger is silent.
inline constexpr int kSilenceAfterFailures = 3;
// The reply wait: (expected length / kWaitDivisor + kWaitBaseTicks) x SSdoubler ticks.
inline constexpr double kWaitDivisor = 7.0;
inline constexpr double kWaitBaseTicks = 7.0;
// The reply wait's multiplier: its start value, and the most that cut-short replies may raise it
// to. The search starts it again on every port, so a device that never answers in full cannot
// keep it up for the real logger; the cap only keeps the longest wait (the identification's, in
// 10 ms ticks) within the 16-bit tick counters that count it (ChrIndex, TimerCount).
inline constexpr int16_t kInitialSSdoubler = 2;
inline constexpr int16_t kMaxSSdoubler = static_cast<int16_t>(
    INT16_MAX / (kIdentReplyLength / kWaitDivisor + kWaitBaseTicks));
static_assert((kIdentReplyLength / kWaitDivisor + kWaitBaseTicks) * kMaxSSdoubler < INT16_MAX);

// Expected reply length of a line (echo, CR echo, '*', reply).
int16_t EchoLength(std::string_view line);

// The only path by which a command line reaches the logger: one line in flight, one character
// per 10 ms tick, one read of the reply after a wait derived from its expected length.
class Transmitter {
public:
    explicit Transmitter(Engine& engine) : e_(engine) {}

    // False when the line was refused because another one is in flight.
    bool SendCommand(const std::string& line);
    void TransmitTick();
    // `emptyOutput` false keeps what the port still has to send (the loader's end byte).
    void ResetTransmitter(bool emptyOutput = true);
    void SendCtrlC();
    void SrvTimerCount();

    // Port mode switches for the firmware loader.
    void EnterBinaryMode();
    void LeaveBinaryMode(bool emptyOutput = true);

    // Reply wait W in ticks for the line in flight.
    double ReplyWait() const;
    bool busy() const { return !xmtString.empty(); }

    std::string xmtString;
    std::string lastCommand;
    int16_t ChrIndex = 0;
    std::string EchoString;
    bool StringVerified = false;
    bool ValidCommand = false;
    int16_t SSechoLength = 0;
    int16_t SSdoubler = kInitialSSdoubler;
    uint8_t CommErrCtr = 0;
    uint8_t RetryErrCtr = 0;
    int16_t TimerCount = 0;

    // Lines the logger has accepted in this run, and the last of them: a front end that
    // scripts the engine follows a chain by these (the window shows it by colours instead).
    uint32_t acceptedLines = 0;
    std::string lastAccepted;

private:
    void RefuseBusy(const std::string& line);
    void Evaluate();
    bool IsIdentificationReply() const;
    bool LoggerSilent();
    void FailedAttempt();
    void GiveUp();
    void ClearLineEffects();
    void ShowDebugBox(const std::string& text);

    Engine& e_;
};

}  // namespace kv
