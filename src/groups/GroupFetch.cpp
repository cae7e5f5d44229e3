/*
 * Turns a group index and a fetch step into a logger memory address and its "GED XA6" read, and
 * decodes the 16-byte replies. MakeFetchRequest reads the information record for steps 1 and 2 and
 * the coefficient record, offset by gain set, for steps 3 to 6. ParseGroupBlock checks a reply's
 * length and digits and keeps both the bytes and the raw hex. DecodeInformationBlock turns step
 * 2's bytes into units, date, sampling and gain settings.
 */
#include "groups/GroupFetch.h"

#include <cstdio>

namespace kv {

namespace {

constexpr std::array<uint32_t, kGroupCount> kInfoBase = {
    0xFBC0, 0xFB00, 0xFB40, 0xFB80, 0xFCC0, 0xFC00, 0xFC40, 0xFC80,
    0xFDC0, 0xFD00, 0xFD40, 0xFD80, 0xFEC0, 0xFE00, 0xFE40, 0xFE80};
constexpr uint32_t kCoefficientRecords = 0xF140;
constexpr uint32_t kCoefficientRecordSize = 0x80;
// Four 32-byte gain sets fill one 0x80 coefficient record.
constexpr uint16_t kGainSetSize = 32;
// Offsets of steps 1 to 6 in their record.
constexpr std::array<uint16_t, kFetchSteps> kStepOffset = {20, 36, 24, 16, 8, 0};
constexpr int kFirstCoefficientStep = 3;
// The data digits start at index 14, after the 11 echo characters, the CR, "*" and one more
// character.
constexpr size_t kGroupReplyLength = 49;

// Information record, as read at step 2 (offsets from byte 0 of that read).
constexpr size_t kUnitsBytes = 5;
constexpr size_t kDateByte = 5;
constexpr size_t kSamplingByte = 8;
constexpr size_t kGainConfigByte = 9;
constexpr size_t kFirstGainByte = 10;
// A low nibble of 8 or more, meaning its top bit is set, marks reversed outputs.
constexpr int kReversedNibble = 8;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string TwoHex(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(b));
    return text;
}

// Count 8 gives entry 3. Count 16 gives entry 4, which a four-entry list rejects with -1. Count 3
// gives -1.
int ListEntry(int count, int entries) {
    const int entry = NibbleToIndex(count);
    // NibbleToIndex gives 0 for counts that are not powers of two; only a real 1 is entry 0.
    if (entry == 0 && count != 1) return -1;
    return entry < entries ? entry : -1;
}

}  // namespace

uint32_t InfoBase(int groupIndex) {
    return kInfoBase[static_cast<size_t>(groupIndex & 0xF)];
}

uint32_t CoefficientBase(int groupIndex) {
    // Group 2: 0xF140 + 0x100 = 0xF240.
    return kCoefficientRecords + kCoefficientRecordSize * static_cast<uint32_t>(groupIndex & 0xF);
}

FetchRequest MakeFetchRequest(int groupIndex, int step, int gainIndex) {
    FetchRequest r;
    const bool coefficients = step >= kFirstCoefficientStep;
    r.base = coefficients ? CoefficientBase(groupIndex) : InfoBase(groupIndex);
    r.stepOffset = kStepOffset[static_cast<size_t>((step - 1) % kFetchSteps)];
    // Group 0, step 3, gain index 1: 0xF140 + 24 + 32 = 0xF178, sent as "GED XA6F178".
    r.gainOffset = coefficients ? static_cast<uint16_t>(kGainSetSize * (gainIndex & 3)) : 0;
    char address[16];
    std::snprintf(address, sizeof address, "%04X",
                  static_cast<unsigned>(r.base + r.stepOffset + r.gainOffset));
    r.command = std::string("GED XA6") + address;
    return r;
}

std::string HexToText(std::string_view digits) {
    std::string text;
    // A trailing odd digit is dropped, and a non-hex digit counts as 0.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        text.push_back(static_cast<char>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low)));
    }
    return text;
}

int NibbleToIndex(int n) {
    switch (n) {
        case 128:
            return 7;
        case 64:
            return 6;
        case 32:
            return 5;
        case 16:
            return 4;
        case 8:
            return 3;
        case 4:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

std::optional<GroupBlock> ParseGroupBlock(std::string_view reply) {
    if (reply.size() != kGroupReplyLength) return std::nullopt;
    GroupBlock block;
    // The length check above keeps this range inside the reply.
    block.hex = std::string(reply.substr(kBlockHexStart, kBlockBytes * 2));
    for (size_t k = 0; k < kBlockBytes; ++k) {
        const int high = HexValue(block.hex[2 * k]);
        const int low = HexValue(block.hex[2 * k + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        block.bytes[k] = static_cast<uint8_t>(high * 16 + low);
    }
    return block;
}

GroupInformation DecodeInformationBlock(const GroupBlock& block) {
    const auto& b = block.bytes;
    GroupInformation info;
    // The first five bytes are the units, so 10 hex digits.
    info.units = HexToText(block.digits(0, kUnitsBytes));
    info.date =
        TwoHex(b[kDateByte]) + "/" + TwoHex(b[kDateByte + 1]) + "/" + TwoHex(b[kDateByte + 2]);
    info.sampling = b[kSamplingByte];
    // 0x39 gives a gain count of 3, and its low nibble 9 marks reversed outputs.
    info.gainCount = b[kGainConfigByte] >> 4;
    info.reversed = (b[kGainConfigByte] & 0x0F) >= kReversedNibble;
    for (size_t i = 0; i < info.gains.size(); ++i) info.gains[i] = b[kFirstGainByte + i];
    // Each nibble plus one is a count: 0x7F gives 16 readings (entry 4) and 8 bursts (entry 3).
    info.readingsEntry = ListEntry((info.sampling & 0x0F) + 1, 5);
    info.burstsEntry = ListEntry((info.sampling >> 4) + 1, 4);
    return info;
}

}  // namespace kv
