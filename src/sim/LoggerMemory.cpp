/*
 * Implements the byte-level access, group address tables, BCD helper, factory image and file
 * load/save for the logger's 64 KiB memory. Every byte access goes through at() and set(), which
 * wrap the address modulo 64 KiB. The text, hex and factory routines are built on those two calls.
 */
#include "sim/LoggerMemory.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace kv::sim {

namespace {

// The information records are not in group order: within each 256-byte page the first
// group of the four lives at +C0 and the others at +00, +40 and +80.
constexpr std::array<uint32_t, LoggerMemory::kGroups> kInfoBases{
    0xFBC0, 0xFB00, 0xFB40, 0xFB80, 0xFCC0, 0xFC00, 0xFC40, 0xFC80,
    0xFDC0, 0xFD00, 0xFD40, 0xFD80, 0xFEC0, 0xFE00, 0xFE40, 0xFE80};

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

uint8_t toBcd(int value) {
    // Negative values become 0, and values of 100 or more keep only their last two digits. For
    // example, 47 gives 0x47 and 124 gives 0x24.
    const int v = value < 0 ? 0 : value % 100;
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

uint32_t LoggerMemory::infoBase(int groupIndex) {
    // The modulo makes any non-negative index wrap into the 16 groups, so index 17 gives group 1's
    // base.
    return kInfoBases[static_cast<std::size_t>(groupIndex) % kInfoBases.size()];
}

uint32_t LoggerMemory::coefficientAddress(int groupIndex, int gainIndex, int order) {
    // For example, group 1, gain set 2, order 3 gives 0xF140 + 0x80 + 0x40 + 0x18 = 0xF218.
    return kCoefficientBase + kCoefficientGroupStride * static_cast<uint32_t>(groupIndex) +
           kGainSetStride * static_cast<uint32_t>(gainIndex) +
           kOrderStride * static_cast<uint32_t>(order);
}

std::string LoggerMemory::hex(uint32_t address, uint32_t count) const {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = at(address + i);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0x0F];
    }
    return out;
}

std::string LoggerMemory::text(uint32_t address, uint32_t count) const {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) out += static_cast<char>(at(address + i));
    return out;
}

// Text longer than count is cut, and shorter text is padded with spaces. Exactly count bytes are
// always written.
void LoggerMemory::setText(uint32_t address, std::string_view text, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        set(address + i, i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '});
    }
}

void LoggerMemory::loadFactorySettings() {
    // Bytes not set below keep the unprogrammed value 0xFF, while the 16-byte setup block is first
    // zeroed.
    fill(kUnprogrammed);
    // Setup block: title display, 5 V sensor supply, 00:10:00 interval, 5 s warm-up,
    // backlight on high power with a 10 s auto shut-off.
    for (uint32_t i = 0; i < 16; ++i) set(kSetupBlock + i, 0x00);
    set(kSetupBlock + kSetupDisplayFlags, kDisplayTitleBit);
    set(kSetupBlock + kSetupVoltage, 0xC2);
    set(kSetupBlock + kSetupIntervalHours, 0x00);
    set(kSetupBlock + kSetupIntervalHours + 1, 0x10);
    set(kSetupBlock + kSetupIntervalHours + 2, 0x00);
    set(kSetupBlock + kSetupWarmUp, 50);
    set(kSetupBlock + kSetupBacklight, 11);

    for (int g = 0; g < kGroups; ++g) {
        const uint32_t base = infoBase(g);
        // "Group 1" to "Group 16" all fit in the 16-character title and are space-padded.
        setText(base + kInfoTitle, "Group " + std::to_string(g + 1), kTitleLength);
        setText(base + kInfoUnits, "mV", kUnitsLength);
        set(base + kInfoDate, toBcd(1));
        set(base + kInfoDate + 1, toBcd(1));
        set(base + kInfoDate + 2, toBcd(24));
        set(base + kInfoSampling, 0x7F);
        set(base + kInfoGainConfig, 0x10);
        set(base + kInfoGains, 1);
        for (uint32_t i = 1; i < 4; ++i) set(base + kInfoGains + i, 0);
        for (int gain = 0; gain < 4; ++gain) {
            for (int order = 0; order < 4; ++order) {
                const uint32_t a = coefficientAddress(g, gain, order);
                for (uint32_t i = 0; i < kCoefficientBytes; ++i) set(a + i, 0);
            }
            // Order 1 = 1.0: the group shows the sensor's millivolts.
            set(coefficientAddress(g, gain, 1) + 1, 0x01);
        }
    }
}

bool LoggerMemory::load(const std::filesystem::path& file) {
    // A folder opens like a file here and fails only when read, with an exception.
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; it simply yields
    // false.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only an image of exactly 65,536 bytes is accepted. Memory is overwritten only after this
    // check, so any failure leaves it unchanged.
    if (data.size() != kSize) return false;
    for (std::size_t i = 0; i < kSize; ++i) bytes_[i] = static_cast<uint8_t>(data[i]);
    return true;
}

bool LoggerMemory::save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(kSize));
    // The stream state after the write reports a short or failed write as false.
    return static_cast<bool>(out);
}

}  // namespace kv::sim
