/*
 * Computes SHA-256 incrementally. update packs bytes into a 64-byte buffer and runs block on each
 * full one; hexDigest pads the tail, appends the bit length and prints the eight state words.
 * Sha256Hex hashes one string in a single call, and Sha256OfFile streams a file in 64 KiB chunks,
 * so the file's size does not bound memory.
 */
#include "history/Sha256.h"

#include <cstdio>
#include <fstream>

namespace kv::history {

namespace {

constexpr std::array<uint32_t, 64> kRound{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

constexpr size_t kBlock = 64;
constexpr size_t kLengthBytes = 8;
constexpr size_t kFileChunk = 1 << 16;

}  // namespace

Sha256::Sha256()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const uint8_t* p) {
    std::array<uint32_t, 64> w{};
    // The first 16 schedule words are the block's bytes read big-endian, four bytes per word.
    for (size_t i = 0; i < 16; ++i) {
        w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
               static_cast<uint32_t>(p[4 * i + 2]) << 8 | static_cast<uint32_t>(p[4 * i + 3]);
    }
    // The remaining 48 words are mixed from earlier ones; unsigned wraparound keeps every sum
    // modulo 2^32.
    for (size_t i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies of the state, and the results are added back to h_ below, so each
    // block builds on all the blocks before it.
    auto [a, b, c, d, e, f, g, h] = h_;
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
        const uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<uint32_t, 8> add{a, b, c, d, e, f, g, h};
    for (size_t i = 0; i < h_.size(); ++i) h_[i] += add[i];
}

void Sha256::update(std::string_view bytes) {
    // length_ counts every byte fed in, for the length field that the digest appends.
    length_ += bytes.size();
    for (const char ch : bytes) {
        buffer_[used_++] = static_cast<uint8_t>(ch);
        // A full buffer is hashed at once and refilled from the start, so at most 63 bytes wait
        // between calls.
        if (used_ == kBlock) {
            block(buffer_.data());
            used_ = 0;
        }
    }
}

std::string Sha256::hexDigest() {
    // The bit count is taken before any padding bytes are added to the buffer.
    const uint64_t bits = length_ * 8;
    buffer_[used_++] = 0x80;
    // The 0x80 marker and the 8-byte length must fit in the last block. After 55 bytes of input,
    // used_ becomes 56 and one block suffices. After 56 bytes, used_ becomes 57, so the rest is
    // zeroed and hashed, and a second block carries the length.
    if (used_ > kBlock - kLengthBytes) {
        while (used_ < kBlock) buffer_[used_++] = 0;
        block(buffer_.data());
        used_ = 0;
    }
    while (used_ < kBlock - kLengthBytes) buffer_[used_++] = 0;
    // The length goes in big-endian, high byte first, which fills the block to 64 bytes.
    for (int i = 7; i >= 0; --i) buffer_[used_++] = static_cast<uint8_t>(bits >> (8 * i));
    block(buffer_.data());
    used_ = 0;
    std::string hex;
    // Each state word prints as eight hex digits, 64 digits in all.
    for (const uint32_t word : h_) {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", word);
        hex += text;
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.hexDigest();
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 sha;
    std::string chunk(kFileChunk, '\0');
    // The last read stops at end of file with a short count, which gcount still passes on. An
    // empty file hashes as empty input.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        sha.update(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
    }
    // bad() tells a read failure apart from the normal end of file that ended the loop.
    if (in.bad()) return std::nullopt;
    return sha.hexDigest();
}

}  // namespace kv::history
