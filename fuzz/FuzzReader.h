#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::fuzz {

// The fuzzer's bytes read as a little program: op bytes and their operands. Past the end every
// read gives zeros, so a short input is still a whole program.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    uint8_t byte() { return done() ? 0 : data_[pos_++]; }
    std::string bytes(size_t n) {
        std::string out;
        while (n-- > 0 && !done()) out.push_back(static_cast<char>(data_[pos_++]));
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace kv::fuzz
