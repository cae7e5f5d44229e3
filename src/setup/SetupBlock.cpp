#include "setup/SetupBlock.h"

#include <algorithm>
#include <cmath>

#include "engine/TextNumbers.h"
#include "setup/SetupCommands.h"

namespace kv {

namespace {

constexpr std::string_view kSetupEcho = "GED XA00000";
constexpr size_t kEchoPos = 1;         // 0-based: characters 2 to 12
constexpr size_t kFirstDigitPos = 15;  // 0-based: byte k at 15 + 2k

constexpr int kUnprogrammed = 0xFF;
constexpr int kUnprogrammedWarmUp = 50;
constexpr int kFirstNewWarmUpCode = 241;  // "30 Seconds"
constexpr int kLastNewWarmUpCode = 247;   // "5 Minutes"
constexpr int kNewWarmUpCodeToEntry = 238;
constexpr int kWarmUpTenSeconds = 100;
constexpr int kWarmUpOneSecond = 10;

constexpr double kVoltageTop = 12.3;
constexpr double kCodesPerVolt = 26.6;
constexpr int kVoltageEntryOffset = 2;  // entry 1 is "3 Volts"

constexpr int kLowPowerBit = 0x80;
constexpr int kTimeEntries = 12;  // "10 Seconds" ... "120 Seconds"

constexpr int kTitleBit = 0x08;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int ReadHexPair(std::string_view pair) {
    return HexDigit(pair[0]) * 16 + HexDigit(pair[1]);
}

}  // namespace

bool IsSetupFetchReply(std::string_view reply) {
    return reply.size() > kEchoPos + kSetupEcho.size() &&
           reply.substr(kEchoPos, kSetupEcho.size()) == kSetupEcho;
}

bool IsSetupReply(std::string_view reply) {
    return reply.size() == kSetupReplyChars &&
           reply.substr(kEchoPos, kSetupEcho.size()) == kSetupEcho;
}

std::optional<SetupBlock> ParseSetupReply(std::string_view reply) {
    if (!IsSetupReply(reply)) return std::nullopt;
    // A character lost or spoiled on the line would show as a confirmed setting; such a block is
    // a failed read. What follows the data (its checksum) is not examined.
    const std::string_view data = reply.substr(kFirstDigitPos, 2 * kSetupBlockBytes);
    if (!std::all_of(data.begin(), data.end(), [](char c) { return HexDigit(c) >= 0; })) {
        return std::nullopt;
    }
    SetupBlock block;
    for (size_t k = 0; k < kSetupBlockBytes; ++k) {
        const std::string_view pair = reply.substr(kFirstDigitPos + 2 * k, 2);
        block.digits[k] = std::string(pair);
        block.bytes[k] = ReadHexPair(pair);
    }
    return block;
}

int WarmUpEntry(int code, bool secondsList) {
    if (code == kUnprogrammed) code = kUnprogrammedWarmUp;
    // The seconds list's codes are tenths of a second.
    if (secondsList) return code / 10;
    if (code >= kFirstNewWarmUpCode && code <= kLastNewWarmUpCode) {
        return code - kNewWarmUpCodeToEntry;
    }
    if (code == kWarmUpTenSeconds) return 2;
    if (code == kWarmUpOneSecond) return 0;
    return 1;
}

int VoltageEntry(const std::string& digits, int code) {
    if (digits == "00") return 0;
    const int entry = static_cast<int>(std::floor(kVoltageTop - code / kCodesPerVolt + 0.5)) -
                      kVoltageEntryOffset;
    return std::max(entry, 0);
}

BacklightSetting DecodeBacklight(int value) {
    int h = value == kUnprogrammed ? 0 : value;
    BacklightSetting s;
    if (h < kLowPowerBit) {
        s.savedCmd = "BLT " + AddLeadingSymbol(std::to_string(std::max(h - 1, 0)), 3, "0");
    } else {
        s.lowPower = true;
        s.savedCmd = "BLT " + AddLeadingSymbol(std::to_string(std::max(h - 129, 0)), 3, "0") + "L";
        h -= kLowPowerBit;
    }
    if (h == 0) return s;
    s.autoShutOff = true;
    // The byte holds the shut-off seconds plus one. Times the list cannot show (0 to 4 seconds,
    // or 125 and more) show the nearest end of the list rather than no time at all.
    s.timeEntry = std::clamp(RoundHalfEven((h - 1) / 10.0 - 1), 0, kTimeEntries - 1);
    return s;
}

std::string IntervalText(const SetupBlock& block) {
    return block.digits[kIntervalHoursByte] + ":" + block.digits[kIntervalMinutesByte] + ":" +
           block.digits[kIntervalSecondsByte];
}

bool DisplayShowsTitle(int displayByte) {
    return (displayByte & kTitleBit) != 0;
}

std::string SavedWarmUpFromBlock(int code) {
    return "WRM " + AddLeadingSymbol(std::to_string(code), 3, "0");
}

}  // namespace kv
