#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Where the groups live in the logger's memory and how one 16-byte read of them is decoded.
//
// Each group has an information record (title, units, date, sampling, gains) and a coefficient
// record of four gain sets. A group is read in six steps of 16 bytes ("GED XA6" + address):
//   1 title, 2 units/date/sampling/gains, 3..6 the coefficients of order 3, 2, 1, 0.

inline constexpr int kGroupCount = 16;
inline constexpr int kGainSets = 4;
inline constexpr int kFetchSteps = 6;
inline constexpr size_t kBlockBytes = 16;

// Information record base of a group index (0 to 15); the groups are not in address order.
uint32_t InfoBase(int groupIndex);
// Coefficient record base: F140 + 80 (hex) per group.
uint32_t CoefficientBase(int groupIndex);

// One step's read, kept from its sending to its reply.
struct FetchRequest {
    uint32_t base = 0;
    uint16_t stepOffset = 0;
    uint16_t gainOffset = 0;
    std::string command;  // "GED XA6" + the address in upper-case hex
};
// The read of a fetch step (1 to 6) of a group, with the coefficient set of a gain index.
FetchRequest MakeFetchRequest(int groupIndex, int step, int gainIndex);

// One character per pair of hex digits, the byte's value as the character, nothing filtered.
std::string HexToText(std::string_view digits);
// 7 for 128, 6 for 64 ... 1 for 2, 0 for anything else: a count as a list entry.
int NibbleToIndex(int n);

// A group read as the transmitter delivers it: 11 echo characters, CR, "*", one character, the
// 16 bytes as 32 hex digits (positions 15 to 46), three characters not examined.
inline constexpr size_t kBlockHexStart = 14;  // 0-based
struct GroupBlock {
    int step = 0;     // FetchNum the block answers
    int gainSet = 0;  // GainSet while it was read (a settings save), else 0
    std::array<uint8_t, kBlockBytes> bytes{};
    std::string hex;  // the 32 digits as received

    // The hex digits of bytes [first, first + count).
    std::string digits(size_t first, size_t count) const {
        return hex.substr(first * 2, count * 2);
    }
};
// The block of a reply, or nothing when the reply is not 49 characters or its 32 data
// characters are not all hex digits (line noise): such a reply is a failed read.
std::optional<GroupBlock> ParseGroupBlock(std::string_view reply);

// Step 2's bytes decoded.
struct GroupInformation {
    std::string units;  // 5 characters as stored
    std::string date;   // "MM/DD/YY", the BCD digits as they stand
    uint8_t sampling = 0;
    int gainCount = 0;  // high nibble of the gain configuration
    bool reversed = false;
    std::array<int, 4> gains{};
    // List entries; -1 when the stored count is not one of the list's.
    int readingsEntry = -1;
    int burstsEntry = -1;
};
GroupInformation DecodeInformationBlock(const GroupBlock& block);

}  // namespace kv
