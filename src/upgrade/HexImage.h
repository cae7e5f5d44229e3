#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Every logger image begins with this record: the four bytes 02 00 36 32 at address 0000.
inline constexpr std::string_view kLoggerFirstRecord = ":040000000200363292";
// The last record of an image; the loader gets a single 00 byte in its place.
inline constexpr std::string_view kEndRecord = ":00000001FF";

// The loader's write packet carries its count N = LL + 4 in one byte.
inline constexpr int kMaxRecordDataBytes = 251;
// The loader writes 16-bit addresses only: 0000 to FFFF.
inline constexpr uint32_t kLoaderAddressLimit = 0x10000;
// Even a full 64 KiB written one byte per record stays below this; anything larger is not an
// image for this logger, and is not read into memory.
inline constexpr std::uintmax_t kMaxImageFileBytes = 1024 * 1024;

// Intel HEX record types the loader can take.
inline constexpr int kDataRecord = 0x00;
inline constexpr int kEndOfFileRecord = 0x01;

// The first-record test: the line begins with the logger's first record (anything may follow).
bool IsLoggerImageStart(std::string_view firstLine);

// An image file read and checked as a whole before anything is sent to the loader.
struct HexImage {
    // The file's first line as read (line end removed): the first-record test looks at it.
    std::string firstLine;
    // Empty when the image can be sent; otherwise what is wrong, for the user (CR between lines).
    std::string problem;
    // The records to send, in file order, trailing blanks removed, ending with the end record.
    std::vector<std::string> records;

    bool usable() const { return problem.empty() && !records.empty(); }
    // Data records (everything but the end record).
    int dataRecords() const { return records.empty() ? 0 : static_cast<int>(records.size()) - 1; }
};

// Checks the text of an image: every line up to the end record must be a data record with its
// colon, an even number of hex digits, a byte count that matches the line, a checksum that
// sums to zero, at most 251 data bytes, addresses inside the loader's range and no byte that an
// earlier record already wrote; the end record must be there. Lines end in CR, LF or CR LF.
HexImage CheckHexImage(std::string_view text);

// Reads the file (refusing one that is too large or cannot be read) and checks it.
HexImage ReadHexImage(const std::string& path);

}  // namespace kv
