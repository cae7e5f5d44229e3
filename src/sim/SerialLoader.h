#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kv::sim {

// The microconverter's on-chip serial download loader, byte level only. Packets are
// 07 0E N <N bytes> CS, where CS makes N, the N bytes and CS sum to 0 modulo 256. The
// loader knows two commands, 'C' (erase the program memory) and 'W' (write: 00 AH AL
// then data); a lone 00 where a packet would start ends the download. The caller owns
// timing: feed() says what to answer and the logger schedules the answer.
class SerialLoader {
public:
    static constexpr uint8_t kStart1 = 0x07;
    static constexpr uint8_t kStart2 = 0x0E;
    static constexpr uint8_t kAck = 0x06;
    static constexpr uint8_t kNak = 0x07;
    static constexpr uint8_t kEndByte = 0x00;
    static constexpr uint8_t kEraseCommand = 'C';
    static constexpr uint8_t kWriteCommand = 'W';
    static constexpr std::size_t kProgramSize = 0x10000;
    // A packet interrupted for this long is abandoned, so that a resend after a lost byte
    // is read from its start again.
    static constexpr int64_t kInterByteTimeoutMs = 200;

    enum class Answer { None, Ack, Nak, AckAfterErase, End };

    SerialLoader() { program_.fill(0xFF); }

    Answer feed(uint8_t byte, int64_t nowMs);
    void reset();  // parser back to waiting for a packet; memory kept
    // The program memory as an erase left it, with no download finished since.
    void erase();

    // Answer the next n valid packets with NAK instead of executing them.
    void nakNext(int n) { nakNext_ = n; }

    const std::array<uint8_t, kProgramSize>& program() const { return program_; }
    bool erased() const { return erased_; }
    bool finished() const { return finished_; }
    int packetsAccepted() const { return accepted_; }
    int packetsRejected() const { return rejected_; }

private:
    enum class State { Start1, Start2, Count, Body, Checksum };

    Answer execute();

    std::array<uint8_t, kProgramSize> program_{};
    State state_ = State::Start1;
    uint8_t count_ = 0;
    std::vector<uint8_t> body_;
    int64_t lastByteMs_ = 0;
    int nakNext_ = 0;
    bool erased_ = false;
    bool finished_ = false;
    int accepted_ = 0;
    int rejected_ = 0;
};

}  // namespace kv::sim
