#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kv::sim {

// The logger's data memory as the program sees it through "GED XA": one 64 KiB space.
// Addresses in commands have five hex digits; the first one selects a bank ("6" for the
// group records, "0" for the setup block) but all banks share this one array, which is
// enough because the records of the different banks never overlap.
class LoggerMemory {
public:
    static constexpr std::size_t kSize = 0x10000;
    static constexpr uint8_t kUnprogrammed = 0xFF;

    // Setup block at 00000 and the bytes the write commands change in it.
    static constexpr uint32_t kSetupBlock = 0x0000;
    static constexpr uint32_t kSetupDisplayFlags = 2;  // bit 3: display shows the group title
    static constexpr uint8_t kDisplayTitleBit = 0x08;
    static constexpr uint32_t kSetupVoltage = 3;
    static constexpr uint32_t kSetupIntervalHours = 8;  // 8, 9, 10: BCD h m s
    static constexpr uint32_t kSetupWarmUp = 13;
    static constexpr uint32_t kSetupBacklight = 14;  // seconds + 1, bit 7 = low power
    static constexpr uint8_t kBacklightLowBit = 0x80;

    // Information record of a group (offsets from its base).
    static constexpr uint32_t kInfoTitle = 20;  // 16 characters
    static constexpr uint32_t kTitleLength = 16;
    static constexpr uint32_t kInfoUnits = 36;  // 5 characters
    static constexpr uint32_t kUnitsLength = 5;
    static constexpr uint32_t kInfoDate = 41;        // month, day, year as BCD
    static constexpr uint32_t kInfoSampling = 44;    // high nibble bursts-1, low readings-1
    static constexpr uint32_t kInfoGainConfig = 45;  // high nibble ranges, low nibble 8 = reversed
    static constexpr uint32_t kInfoGains = 46;       // four gain bytes
    static constexpr uint8_t kReversedNibble = 0x08;

    // Coefficient records: four gain sets of 32 bytes, order k at +8k, 5 bytes each.
    static constexpr uint32_t kCoefficientBase = 0xF140;
    static constexpr uint32_t kCoefficientGroupStride = 0x80;
    static constexpr uint32_t kGainSetStride = 32;
    static constexpr uint32_t kOrderStride = 8;
    static constexpr uint32_t kCoefficientBytes = 5;

    static constexpr int kGroups = 16;

    LoggerMemory() { fill(kUnprogrammed); }

    static uint32_t infoBase(int groupIndex);
    static uint32_t coefficientAddress(int groupIndex, int gainIndex, int order);

    uint8_t at(uint32_t address) const { return bytes_[address % kSize]; }
    void set(uint32_t address, uint8_t value) { bytes_[address % kSize] = value; }
    // Reads count bytes as upper-case hex digits, high digit first.
    std::string hex(uint32_t address, uint32_t count) const;
    std::string text(uint32_t address, uint32_t count) const;
    void setText(uint32_t address, std::string_view text, uint32_t count);
    void fill(uint8_t value) { bytes_.fill(value); }

    // A plausible factory state: setup options set, sixteen titled groups with gain 1 and
    // an identity equation, so that a fresh virtual logger shows something sensible.
    void loadFactorySettings();

    // Raw 65,536-byte image files; false on any error (the memory is left unchanged on a
    // failed load).
    bool load(const std::filesystem::path& file);
    bool save(const std::filesystem::path& file) const;

    const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

private:
    std::array<uint8_t, kSize> bytes_{};
};

uint8_t toBcd(int value);  // 0..99

}  // namespace kv::sim
