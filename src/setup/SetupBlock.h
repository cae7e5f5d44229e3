#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The logger's 16-byte setup record at address 00000, as the reply to CR + "GED XA00000".
inline constexpr const char* kSetupFetchCmd = "\rGED XA00000";
inline constexpr size_t kSetupReplyChars = 50;
inline constexpr size_t kSetupBlockBytes = 16;

// Byte positions inside the block.
inline constexpr size_t kDisplayByte = 2;
inline constexpr size_t kVoltageByte = 3;
inline constexpr size_t kIntervalHoursByte = 8;
inline constexpr size_t kIntervalMinutesByte = 9;
inline constexpr size_t kIntervalSecondsByte = 10;
inline constexpr size_t kWarmUpByte = 13;
inline constexpr size_t kBacklightByte = 14;

struct SetupBlock {
    std::array<std::string, kSetupBlockBytes> digits;  // two hex digits each, as received
    std::array<int, kSetupBlockBytes> bytes{};         // 0..255
};

// True for any reply whose characters 2 to 12 echo "GED XA00000", whatever its length.
bool IsSetupFetchReply(std::string_view reply);

// True for a reply of exactly 50 characters whose characters 2 to 12 echo "GED XA00000".
bool IsSetupReply(std::string_view reply);

// The 16 bytes of a setup reply; nothing for any other reply, and nothing when any of its 32
// data characters is not a hex digit.
std::optional<SetupBlock> ParseSetupReply(std::string_view reply);

// Entry of the warm-up list for a code; 255 (unprogrammed) counts as 50.
int WarmUpEntry(int code, bool secondsList);

// Entry of the sensor-voltage list ("Min./Off", "3 Volts" ... "12 Volts") for the code's digits.
int VoltageEntry(const std::string& digits, int code);

// What byte 14 says about the backlight.
struct BacklightSetting {
    bool lowPower = false;
    bool autoShutOff = false;
    int timeEntry = -1;  // entry of the time list; only meaningful with autoShutOff
    std::string savedCmd;
};
BacklightSetting DecodeBacklight(int value);

// "HH:MM:SS" from bytes 8 to 10, the hex digits as they stand.
std::string IntervalText(const SetupBlock& block);

// Bit 3 of the display byte: the logger shows the group title.
bool DisplayShowsTitle(int displayByte);

// "WRM " and the raw code in three decimal digits.
std::string SavedWarmUpFromBlock(int code);

}  // namespace kv
