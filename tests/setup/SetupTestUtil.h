#pragma once

#include <string>

#include "support/EngineFixture.h"

namespace kv::test {

// The 50 characters the transmitter delivers for CR + "GED XA00000": the echo, CR, "*", one
// character, the 16 bytes as 32 hex digits, three more characters.
inline std::string SetupReply(const std::string& hexBytes) {
    return "\rGED XA00000\r*\n" + hexBytes + "\r\n>";
}

// Bytes 0..15 as hex: the example block of firmware 3.16 unless a byte is replaced.
struct BlockBytes {
    std::string b[16] = {"00", "00", "08", "C2", "00", "00", "00", "00",
                         "00", "10", "00", "00", "00", "32", "0B", "00"};
    BlockBytes& set(int index, const std::string& hex) {
        b[index] = hex;
        return *this;
    }
    std::string reply() const {
        std::string hex;
        for (const auto& x : b) hex += x;
        return SetupReply(hex);
    }
};

// An engine with the setup tab's lists as the window sets them up at start-up.
class SetupFixture : public EngineFixture {
protected:
    SetupFixture() {
        engine.setup.InitialiseLists();
        engine.form.cmbWarmUp.listIndex = 3;
        engine.form.cmbVoltage.listIndex = 5;
        engine.form.cmbBLTime.listIndex = 2;
        engine.FirmwareVersion = 3.16;
    }

    void decode(const std::string& reply) {
        engine.xmt.EchoString = reply;
        engine.setup.DecodeSetupBlock();
    }

    // The line the handler offered to the transmitter; the logger accepts it (so a setup line
    // becomes the remembered one) and the transmitter is freed again.
    std::string offered() {
        std::string line = engine.xmt.xmtString;
        if (!line.empty()) engine.setup.SetupLineAccepted(line + "\r*");
        engine.xmt.ResetTransmitter();
        return line;
    }

    Form& f = engine.form;
    SetupOptions& setup = engine.setup;
};

}  // namespace kv::test
