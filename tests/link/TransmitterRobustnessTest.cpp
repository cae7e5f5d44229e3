/*
 * Fuzzes the transmitter and the logger search with seeded random input. RandomLink builds an
 * engine on a fake port, dialogs and clock, and randomises its starting flags. On each tick it may
 * send a random line, feed random bytes, send Ctrl-C, reset, restart the search, switch binary
 * mode or pass a random identification string. It then runs the engine's main timer and checks
 * bounds on the transmitter's counters. Sixty seeds run 4000 ticks each.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/ScriptedLogger.h"
#include "support/VirtualClock.h"

namespace kv::test {
namespace {

// Whatever arrives on the port, at whatever moment, the transmitter and the identification
// parse must neither crash nor step outside their buffers (run under the sanitizer build).
class RandomLink {
public:
    explicit RandomLink(unsigned seed) : rng_(seed) {
        // Port numbers 1, 2 and 9 exist, and port 1 is opened before the engine first ticks.
        port_.present = {1, 2, 9};
        port_.setCommPort(1);
        port_.open();
        engine_.PortFound = coin();
        if (engine_.PortFound) {
            engine_.SNstring = "Varsko";
            // A version, possibly 0, is drawn only when the port counts as found.
            engine_.FirmwareVersion = pick<double>({0, 1.07, 1.08, 3.01, 3.16});
        }
        engine_.DebugMode = coin(0.2);
        engine_.CtsPresent = coin();
        engine_.LoadingFile = coin(0.1);
        engine_.ErasePending = coin(0.05);
        // Some boxes answered Retry, so the search goes round again now and then.
        dialogs_.whileOpen = [this](const FakeDialogs::Shown&) {
            // While a box is open, a Retry answer is queued with probability 0.3.
            if (coin(0.3)) dialogs_.answers.push_back(Dialogs::Answer::Retry);
        };
    }

    void run(int ticks) {
        // The loop stops once the engine asks to quit.
        for (int t = 0; t < ticks && !engine_.quitRequested; ++t) {
            if (coin(0.02)) engine_.xmt.SendCommand(randomLine());
            if (coin(0.05)) port_.feed(randomBytes());
            if (coin(0.003)) engine_.xmt.SendCtrlC();
            if (coin(0.003)) engine_.xmt.ResetTransmitter();
            if (coin(0.003)) engine_.search.Command4_Click();
            if (coin(0.002)) engine_.xmt.EnterBinaryMode();
            if (coin(0.002)) engine_.xmt.LeaveBinaryMode();
            if (coin(0.01)) engine_.search.srvSNstring(randomBytes());
            // The main timer runs every tick after the random events, then the bounds are checked.
            engine_.Timer2_Timer();
            check();
        }
    }

private:
    bool coin(double p = 0.5) { return std::bernoulli_distribution(p)(rng_); }
    // Returns 0 to n inclusive: upTo(7) gives eight outcomes, cases 0 to 6 plus the default.
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }
    template <typename T>
    T pick(std::initializer_list<T> items) {
        // Indexing with upTo(size - 1) lets any item from first to last be chosen.
        return *(items.begin() + upTo(static_cast<int>(items.size()) - 1));
    }

    std::string randomLine() {
        switch (upTo(7)) {
            case 0:
                return "\rRST";
            case 1:
                return "\rGED XA00000";
            case 2:
                return "GED XA6" + std::to_string(upTo(9999));
            case 3:
                return "NOS " + std::to_string(upTo(99));
            case 4:
                return "CAL " + std::to_string(upTo(15));
            case 5:
                return "DLD 0";
            case 6:
                return "";
            default:
                // Case 7 sends random bytes as if they were a command line.
                return randomBytes();
        }
    }

    std::string randomBytes() {
        std::string s;
        switch (upTo(5)) {
            case 0: {  // an identification, possibly truncated, behind a random echo
                // Up to 16 CRs, an echo, the mark and an identification, then cut at a random
                // length from 0 to its full size.
                s = std::string(static_cast<size_t>(upTo(16)), '\r') + "RST\r*" +
                    IdentText(
                        coin() ? kMaker : kDealer,
                        pick<const char*>({"3.16", "1.0", ".", "-", "9\xff"}),
                        pick<const char*>({"S/N A0", "S/N A2123456", "S/N 0", "S/N 2900000"}));
                s.resize(static_cast<size_t>(upTo(static_cast<int>(s.size()))));
                return s;
            }
            case 1:  // over-long
                // Between 2000 and 5000 copies of one byte value.
                return std::string(static_cast<size_t>(2000 + upTo(3000)),
                                   static_cast<char>(upTo(255)));
            case 2:  // the echo of the line in flight and the mark, sometimes
                // The echo of the line now in flight with its CR and, half the time, the
                // acceptance mark.
                return engine_.xmt.xmtString + "\r" + (coin() ? "*" : "");
            default:
                break;
        }
        // Otherwise 0 to 90 bytes mixing NULs, bytes 128 to 255 and bytes 0 to 127.
        const int n = upTo(90);
        for (int i = 0; i < n; ++i) {
            const int kind = upTo(3);
            if (kind == 0)
                s.push_back('\0');
            else if (kind == 1)
                s.push_back(static_cast<char>(128 + upTo(127)));
            else
                s.push_back(static_cast<char>(upTo(127)));
        }
        return s;
    }

    // ASSERT returns only from check, so run keeps ticking after a failure; the test loop notices
    // it through HasFatalFailure.
    void check() {
        const Transmitter& x = engine_.xmt;
        ASSERT_GE(x.ChrIndex, 0);
        ASSERT_GE(x.SSdoubler, 2);
        ASSERT_LE(x.CommErrCtr, kMaxAttempts);
        // The current port index may reach one past the highest port.
        ASSERT_LE(engine_.iCurrentPort, kHighestPort + 1);
        ASSERT_GE(engine_.FirmwareVersion, 0.0);
    }

    std::mt19937 rng_;
    FakePort port_;
    FakeDialogs dialogs_;
    VirtualClock clock_;
    // Declared after port, dialogs and clock, so those are constructed first and outlive the
    // engine that refers to them.
    Engine engine_{port_, dialogs_, clock_};
};

TEST(TransmitterRobustnessTest, RandomRepliesAtRandomTicksNeverBreakTheLink) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        RandomLink link(seed);
        link.run(4000);
        // After a fatal failure the remaining seeds are skipped, so the failing seed's trace is
        // the last one reported.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace kv::test
