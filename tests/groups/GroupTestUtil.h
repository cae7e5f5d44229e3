#pragma once

#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace kv::test {

// The 49 characters the transmitter delivers for a group read: the echo, CR, "*", one
// character, the 16 bytes as 32 hex digits, a checksum and CR.
inline std::string GroupReply(const std::string& line, const std::string& hex32) {
    return line + "\r*\n" + hex32 + "00\r";
}

// Step 2's 16 bytes: units, date, sampling, gain configuration, gains.
inline std::string InformationHex(const std::string& units5, const std::string& date6,
                                  const std::string& sampling, const std::string& config,
                                  const std::string& gains8) {
    std::string hex;
    for (char c : units5) {
        static const char* digits = "0123456789ABCDEF";
        hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex + date6 + sampling + config + gains8 + "0000";
}

inline std::string TextHex(const std::string& text16) {
    std::string hex;
    static const char* digits = "0123456789ABCDEF";
    for (char c : text16) {
        hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// An engine talking to a logger that is identified and has sent its setup block; the tests
// play the logger's replies to the group lines by hand.
class GroupFixture : public EngineFixture {
protected:
    GroupFixture() {
        engine.groups.InitialiseLists();
        // The records tab has its own group, group 1 at start-up.
        engine.records.InitialiseLists();
        engine.form.cmbCURVE.listIndex = 0;
        loggerIdentified();
    }

    // The user chooses group n (1 to 16).
    void choose(int n) {
        f.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
    }

    // The logger accepts the line in flight and answers with `reply` (the transmitter's
    // acceptance step hands it to the dispatcher).
    void accept(const std::string& reply) {
        // The transmitter's tick acts for whatever operation holds the line.
        const Transmitter::ActingFor owner(engine.xmt, engine.xmt.LineOwner());
        engine.xmt.EchoString = reply;
        engine.dispatcher.Dispatch();
    }
    // Accepts the line in flight with a plain acceptance ("*", LF).
    void acceptLine() { accept(engine.xmt.xmtString + "\r*\n"); }
    // Answers the group read in flight with 16 bytes.
    void answerRead(const std::string& hex32) { accept(GroupReply(engine.xmt.xmtString, hex32)); }

    // Answers a whole six-step fetch: title, information, orders 3, 2, 1, 0.
    void answerFetch(const std::string& title16, const std::string& info,
                     const std::vector<std::string>& coefficients) {
        answerRead(TextHex(title16));
        answerRead(info);
        for (const auto& c : coefficients) answerRead(c + std::string(22, '0'));
    }

    std::string inFlight() const { return engine.xmt.xmtString; }
    // The line in flight goes without an answer (given up); the next main tick sees it.
    void dropLine() {
        const Transmitter::ActingFor owner(engine.xmt, engine.xmt.LineOwner());
        engine.xmt.ResetTransmitter();
        engine.groups.EquationTick();
    }

    Form& f = engine.form;
    Groups& groups = engine.groups;
};

}  // namespace kv::test
