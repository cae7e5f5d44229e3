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
inline constexpr int16_t kMaxSSdoubler =
    static_cast<int16_t>(INT16_MAX / (kIdentReplyLength / kWaitDivisor + kWaitBaseTicks));
static_assert((kIdentReplyLength / kWaitDivisor + kWaitBaseTicks) * kMaxSSdoubler < INT16_MAX);

// Operations that need the line to themselves from their first line to their last: while one
// runs, nothing else may send a line, a CR or Ctrl-C, or empty the input.
enum class LineUser {
    None,
    Download,
    Loader,
    SettingsSave,
    SettingsLoad,
    Equation,
    QuickCalibration
};

// The words that tell a user which operation holds the line.
std::string WaitForOwnerText(LineUser owner);

// Expected reply length of a line (echo, CR echo, '*', reply).
int16_t EchoLength(std::string_view line);

// The only path by which a command line reaches the logger: one line in flight, one character
// per 10 ms tick, one read of the reply after a wait derived from its expected length.
class Transmitter {
public:
    explicit Transmitter(Engine& engine) : e_(engine) {}

    // Code inside this scope acts for `user`. The engine's ticks and port events act for the
    // operation that holds the line (they are its progress); a user's action acts for nobody,
    // so it is refused while an operation holds the line.
    class [[nodiscard]] ActingFor {
    public:
        ActingFor(Transmitter& xmt, LineUser user) : xmt_(xmt), previous_(xmt.acting_) {
            xmt_.acting_ = user;
        }
        ~ActingFor() { xmt_.acting_ = previous_; }
        ActingFor(const ActingFor&) = delete;
        ActingFor& operator=(const ActingFor&) = delete;

    private:
        Transmitter& xmt_;
        LineUser previous_;
    };

    // Takes the line for `op` until ReleaseLine(op); the scope returned lets the rest of the
    // taking function act for `op`.
    ActingFor TakeLine(LineUser op);
    void ReleaseLine(LineUser op);
    LineUser LineOwner() const { return owner_; }
    // What a user refused by the holder of the line is asked to wait for.
    std::string WaitText() const;
    LineUser ActingUser() const { return acting_; }
    // True when the code acting now may use the line; silent.
    bool MayUseLine() const { return owner_ == LineUser::None || acting_ == owner_; }
    // MayUseLine, telling the user which operation to wait for when not.
    bool LineFree();

    // False when the line was refused because another one is in flight or another operation
    // holds the line.
    bool SendCommand(const std::string& line);
    void TransmitTick();
    // `emptyOutput` false keeps what the port still has to send (the loader's end byte).
    // Does nothing for code that may not use the line.
    void ResetTransmitter(bool emptyOutput = true);
    // False (and nothing sent) when another operation holds the line.
    bool SendCtrlC();
    // A bare CR, which ends whatever line the logger is reading; false when refused.
    bool SendCR();
    // Drops what has arrived and not been read; false when refused.
    bool EmptyInput();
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
    LineUser owner_ = LineUser::None;
    LineUser acting_ = LineUser::None;
};

}  // namespace kv
