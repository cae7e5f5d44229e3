/*
 * Implements the loader's byte-by-byte packet parser and the erase and write commands it executes.
 * feed() moves through the states Start1 to Checksum. A packet whose checksum is good is handed to
 * execute(), which applies a pending nakNext count first and then the command. The program image,
 * counters and finished flag persist across packets, and only reset() or the timeout restarts
 * parsing.
 */
#include "sim/SerialLoader.h"

namespace kv::sim {

void SerialLoader::reset() {
    state_ = State::Start1;
    body_.clear();
}

void SerialLoader::erase() {
    program_.fill(0xFF);
    erased_ = true;
    finished_ = false;
}

SerialLoader::Answer SerialLoader::feed(uint8_t byte, int64_t nowMs) {
    // The gap is only checked inside a packet. After a reset, this byte is parsed as a fresh start
    // byte.
    if (state_ != State::Start1 && nowMs - lastByteMs_ > kInterByteTimeoutMs) reset();
    lastByteMs_ = nowMs;

    switch (state_) {
        case State::Start1:
            if (byte == kStart1) {
                state_ = State::Start2;
            } else if (byte == kEndByte) {
                finished_ = true;
                return Answer::End;
            }
            return Answer::None;  // noise between packets is passed over
        case State::Start2:
            if (byte == kStart2) {
                state_ = State::Count;
            } else if (byte != kStart1) {
                state_ = State::Start1;
            }
            return Answer::None;
        case State::Count:
            count_ = byte;
            body_.clear();
            // A zero count is refused at once, so execute() always has at least the command byte.
            if (count_ == 0) {
                reset();
                ++rejected_;
                return Answer::Nak;
            }
            state_ = State::Body;
            return Answer::None;
        case State::Body:
            body_.push_back(byte);
            if (body_.size() == count_) state_ = State::Checksum;
            return Answer::None;
        case State::Checksum: {
            // For example, N = 2 with body 43 01 needs CS = 0xBA, since 2 + 0x43 + 1 + 0xBA =
            // 0x100.
            unsigned sum = count_ + byte;
            for (uint8_t b : body_) sum += b;
            state_ = State::Start1;
            if ((sum & 0xFF) != 0) {
                ++rejected_;
                return Answer::Nak;
            }
            return execute();
        }
    }
    return Answer::None;
}

SerialLoader::Answer SerialLoader::execute() {
    // Forced NAKs consume valid packets without executing them and count them as rejected.
    if (nakNext_ > 0) {
        --nakNext_;
        ++rejected_;
        return Answer::Nak;
    }
    const uint8_t command = body_[0];
    if (command == kEraseCommand && body_.size() == 1) {
        erase();
        ++accepted_;
        return Answer::AckAfterErase;
    }
    if (command == kWriteCommand && body_.size() >= 4) {
        // The address comes from body bytes 1-3. A W packet of exactly four bytes writes nothing
        // but is still acknowledged.
        const uint32_t address =
            static_cast<uint32_t>(body_[1]) << 16 | static_cast<uint32_t>(body_[2]) << 8 | body_[3];
        const std::size_t length = body_.size() - 4;
        if (address + length > kProgramSize) {
            ++rejected_;
            return Answer::Nak;
        }
        // Flash cells only lose bits when written; an unerased cell keeps its zeros.
        for (std::size_t i = 0; i < length; ++i) program_[address + i] &= body_[4 + i];
        ++accepted_;
        return Answer::Ack;
    }
    ++rejected_;
    return Answer::Nak;
}

}  // namespace kv::sim
