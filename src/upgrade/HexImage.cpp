#include "upgrade/HexImage.h"

#include <bitset>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "files/FileUtilities.h"

namespace kv {

namespace {

constexpr std::size_t kColonAndFixedDigits = 11;  // ":" LL AAAA TT CC

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

int hexByte(std::string_view text, std::size_t at) {
    return *hexDigit(text[at]) * 16 + *hexDigit(text[at + 1]);
}

std::string trimLineEnd(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) {
        --end;
    }
    return std::string(line.substr(0, end));
}

std::string lineProblem(std::size_t lineNumber, const std::string& what) {
    return "Line " + std::to_string(lineNumber) + ": " + what;
}

// What is wrong with one record, or nothing.
std::optional<std::string> recordProblem(std::string_view record) {
    if (record.empty()) return "an empty line where a record was expected.";
    if (record[0] != ':') return "not an Intel HEX record (it must begin with a colon).";
    for (std::size_t i = 1; i < record.size(); ++i) {
        if (!hexDigit(record[i])) return "a character that is not a hex digit.";
    }
    if ((record.size() - 1) % 2 != 0) return "an odd number of hex digits.";
    if (record.size() < kColonAndFixedDigits) return "the record is cut short.";
    const int count = hexByte(record, 1);
    if (record.size() != kColonAndFixedDigits + 2 * static_cast<std::size_t>(count)) {
        return "the byte count does not match the length of the record (cut short?).";
    }
    int sum = 0;
    for (std::size_t i = 1; i < record.size(); i += 2) sum += hexByte(record, i);
    if (sum % 256 != 0) return "bad checksum.";
    const int type = hexByte(record, 7);
    if (type == kEndOfFileRecord) {
        if (record != kEndRecord) return "an end record with data or an address.";
        return std::nullopt;
    }
    if (type != kDataRecord) {
        return "record type " + std::string(record.substr(7, 2)) +
               " cannot be sent to the loader (only data records can).";
    }
    if (count > kMaxRecordDataBytes) return "more than 251 data bytes in one record.";
    const uint32_t address = static_cast<uint32_t>(hexByte(record, 3) * 256 + hexByte(record, 5));
    if (address + static_cast<uint32_t>(count) > kLoaderAddressLimit) {
        return "data beyond the loader's address range (0000 to FFFF).";
    }
    return std::nullopt;
}

// Lines end in CR LF, LF or CR alone (as settings files may); the ends are not kept. A run of
// CRs before an LF is one end: a CR LF file converted once more on its way reads as before.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\n') continue;
        const std::size_t afterCrs = text.find_first_not_of('\r', end);
        if (afterCrs != std::string_view::npos && text[afterCrs] == '\n') start = afterCrs + 1;
    }
    return lines;
}

// Marks the bytes of a data record as written; false when one of them already was.
bool markWritten(std::string_view record, std::bitset<kLoaderAddressLimit>& written) {
    const std::size_t count = static_cast<std::size_t>(hexByte(record, 1));
    const std::size_t address =
        static_cast<std::size_t>(hexByte(record, 3) * 256 + hexByte(record, 5));
    for (std::size_t a = address; a < address + count; ++a) {
        if (written.test(a)) return false;
        written.set(a);
    }
    return true;
}

HexImage refused(HexImage image, const std::string& why) {
    image.problem = "The selected file cannot be sent to the Keldervox.\r" + why +
                    "\rNothing has been sent; the Keldervox is unchanged.";
    image.records.clear();
    return image;
}

}  // namespace

bool IsLoggerImageStart(std::string_view firstLine) {
    return firstLine.starts_with(kLoggerFirstRecord);
}

HexImage CheckHexImage(std::string_view text) {
    HexImage image;
    const std::vector<std::string> lines = splitLines(text);
    if (!lines.empty()) image.firstLine = lines.front();
    std::size_t last = lines.size();
    // Blank lines at the end of a file are not records.
    while (last > 0 && trimLineEnd(lines[last - 1]).empty()) --last;
    if (last == 0) return refused(std::move(image), "The file is empty.");

    std::bitset<kLoaderAddressLimit> written;
    for (std::size_t i = 0; i < last; ++i) {
        std::string record = trimLineEnd(lines[i]);
        if (const auto problem = recordProblem(record)) {
            return refused(std::move(image), lineProblem(i + 1, *problem));
        }
        const bool end = record == kEndRecord;
        if (!end && !markWritten(record, written)) {
            // Flash can only clear bits: a second write of a byte leaves the AND of the two.
            return refused(std::move(image),
                           lineProblem(i + 1,
                                       "data at an address an earlier record already "
                                       "wrote (overlapping records)."));
        }
        image.records.push_back(std::move(record));
        // The transfer ends with the end record; what follows it is never read.
        if (end) break;
    }
    if (image.records.back() != kEndRecord) {
        // A file cut at a line boundary looks whole: only the missing end record tells.
        return refused(std::move(image),
                       "After line " + std::to_string(last) +
                           ": the image has no end record: the file may be cut short.");
    }
    if (image.dataRecords() == 0) {
        return refused(std::move(image), "The file holds no data records.");
    }
    return image;
}

HexImage ReadHexImage(const std::string& path) {
    HexImage image;
    const std::filesystem::path file = PathFromName(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return refused(std::move(image), "The file cannot be read.");
    std::ifstream in(file, std::ios::binary);
    if (!in) return refused(std::move(image), "The file cannot be read.");
    if (size > kMaxImageFileBytes) {
        // The first line still decides whether this was meant as a logger image at all.
        std::string first(kLoggerFirstRecord.size(), '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        first.resize(static_cast<std::size_t>(in.gcount()));
        image.firstLine = first;
        return refused(std::move(image), "The file is too large to be a Keldervox HEX file.");
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return refused(std::move(image), "The file cannot be read.");
    return CheckHexImage(content.str());
}

}  // namespace kv
