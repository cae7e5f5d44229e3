/*
 * Turns checked Intel HEX record text into loader packet text made of hex digit pairs, turns such
 * text into the bytes that are sent, lists those bytes for the debug window, and finds the
 * loader's answer in received bytes. HexRecordToPacket builds each packet's body and checksum
 * through PacketBytes.
 */
#include "upgrade/LoaderPacket.h"

#include <cstdio>

#include "upgrade/HexImage.h"

namespace kv {

namespace {

constexpr std::size_t kCountAt = 1;    // LL, counted from 0 (after the colon)
constexpr std::size_t kAddressAt = 3;  // AAAA
constexpr std::size_t kDataAt = 9;     // the first data digit
constexpr int kWriteOverhead = 4;      // the command and the three address bytes

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Any other character counts as 0, so conversion never fails.
    return 0;
}

std::string twoHex(int value) {
    char text[3];
    // Masking keeps only the low byte, so a negative sum yields its two's-complement checksum
    // byte.
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string_view part(std::string_view text, std::size_t at, std::size_t length) {
    // A record too short for a field gives an empty field rather than an out-of-range substr.
    if (at >= text.size()) return {};
    return text.substr(at, length);
}

}  // namespace

std::string PacketBytes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = digitValue(text[i]);
        if (i + 1 < text.size()) value = value * 16 + digitValue(text[i + 1]);
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string HexRecordToPacket(std::string_view record) {
    if (record.starts_with(kEndRecord)) return std::string(kEndPacket);

    const std::string_view countDigits = part(record, kCountAt, 2);
    const int count =
        countDigits.size() == 2 ? static_cast<uint8_t>(PacketBytes(countDigits)[0]) : 0;
    std::string body = twoHex(count + kWriteOverhead);
    body += kWriteCommand;
    body += kAddressHighest;
    body += part(record, kAddressAt, 4);
    body += part(record, kDataAt, 2 * static_cast<std::size_t>(count));

    int sum = 0;
    for (char byte : PacketBytes(body)) sum += static_cast<uint8_t>(byte);
    // Example: a data record with count 01, address 0000 and data 12 gives the body 05 57 00 00 00
    // 12, which sums to 110. twoHex(-110) is 92, so the packet is 070E05570000001292.
    return std::string(kPacketStart) + body + twoHex(-sum);
}

std::string PacketByteList(std::string_view text) {
    std::string list;
    char hex[4];
    for (char byte : PacketBytes(text)) {
        // Each byte takes at most three characters plus the terminator, which fits in hex.
        std::snprintf(hex, sizeof hex, "%X ", static_cast<unsigned>(static_cast<uint8_t>(byte)));
        list += hex;
    }
    return list;
}

LoaderAnswer FirstLoaderAnswer(std::string_view bytes) {
    const std::size_t looked =
        bytes.size() < kAnswerBytesLooked ? bytes.size() : kAnswerBytesLooked;
    for (std::size_t i = 0; i < looked; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == kLoaderAck) return LoaderAnswer::Ack;
        if (byte == kLoaderNak) return LoaderAnswer::Nak;
    }
    return LoaderAnswer::None;
}

}  // namespace kv
