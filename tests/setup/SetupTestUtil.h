#pragma once

#include <optional>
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

// A window on a fake port with a logger that identifies itself, answers the setup fetch with
// `block` (the whole reply the transmitter reads, echo included; by default the example block)
// and accepts every other line.
class SetupWindow : public FakePortWindow {
public:
    SetupWindow() {
        logger.echo = false;
        script.raw = [this](const std::string& line) -> std::optional<std::string> {
            if (line == "GED XA00000") return block;
            return std::nullopt;
        };
        script.reply = [](const std::string& line) -> std::optional<std::string> {
            if (line == "RST") return std::nullopt;  // the identification
            return "*\r\n";
        };
        logger.afterLine = [this](const std::string& line) { return script(line); };
    }

    // The window starts and finds the logger, which identifies itself with `firmware` and
    // (from 1.08 on) sends `block`; a logger found before is switched off and on again.
    void identified(const std::string& firmware = "3.16") { startedWithLogger(firmware); }
    // The logger sends `reply` as its setup block: asked for by "UPDATE  Displays", or, when its
    // firmware changes, by the identification that follows switching it off and on.
    void decode(const std::string& reply, const std::string& firmware = "3.16") {
        block = reply;
        if (replies.logger.firmware() != sim::VirtualLogger::versionText(firmware)) {
            identified(firmware);
            return;
        }
        engine.search.Command4_Click();
        settle();
        port.written.clear();
    }
    // The line the handler offered, as written to the port (its leading CR included, its own
    // CR not); the logger accepts it and the ticks run until the line is free. Empty when none.
    std::string offered() {
        port.written.clear();
        settle();
        const std::string& w = port.written;
        const size_t text = w.find_first_not_of('\r');
        if (text == std::string::npos) return {};
        return w.substr(0, w.find('\r', text));
    }

    ScriptedLogger logger{port};
    RawOrReplies script{replies};
    std::string block = BlockBytes{}.reply();
    Form& f = engine.form;
    SetupOptions& setup = engine.setup;
};

// A logger on firmware 3.16 found at start-up, its example block read.
class SetupFixture : public ::testing::Test, protected SetupWindow {
protected:
    void SetUp() override { identified(); }
};

}  // namespace kv::test
