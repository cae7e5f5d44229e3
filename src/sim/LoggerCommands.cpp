/*
 * Parses and carries out the logger's text commands against the memory image, clock and record
 * list. execute() picks a handler by the line's first three characters. Each handler checks the
 * exact length, the separators and the digits with the hexField/decField helpers, and only then
 * writes the bytes or clock fields that command governs. A line of the wrong form gets an empty
 * Reply and changes nothing. CAL and DLD also switch mode_ and set the timing and cursor state
 * that the reading and download streams use afterwards.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/RecordLines.h"
#include "sim/VirtualLogger.h"

// The logger's command set: one function per command, each checking the line's exact form
// (a logger refuses what it cannot parse; it never guesses) and changing only its bytes.

namespace kv::sim {

namespace {

// The two identification prefixes: config_.prefix == 2 selects the second, and any other value
// selects the first.
constexpr const char* kPrefixes[] = {"Varsko Designs, Inc.; Firmware Ver.",
                                     "Quendal Instruments ; Firmware Ver."};
constexpr int64_t kMinReadingPeriodMs = 100;
constexpr int64_t kBurstsPerSecond = 30;
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kAddressMask = 0xFFFF;
// Example: 126 + 1 = 127 = 0x7F, which leaves bit 7 free for kBacklightLowBit.
constexpr int kMaxBacklightSeconds = 126;  // seconds + 1 must fit in 7 bits

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only called after isHex has passed, so any character that is not a digit or an upper-case letter
// is a lower-case a-f.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Value of `count` hex digits at `pos`, or -1.
long hexField(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isHex(s[pos + i])) return -1;
        v = v * 16 + hexValue(s[pos + i]);
    }
    return v;
}

// Decimal counterpart of hexField, with the same -1 rule for a short string or a non-digit.
long decField(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(s[pos + i])) return -1;
        v = v * 10 + (s[pos + i] - '0');
    }
    return v;
}

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Three two-digit fields at 4, 7 and 10 ("XXX 12:34:56"); the separators are not
// checked, so a date typed with dots ("05.21.03") is taken like one with slashes.
bool threeFields(const std::string& line, long& a, long& b, long& c) {
    // The fields occupy columns 4-5, 7-8 and 10-11, so only the exact 12-character form with a
    // space after the command passes. A field that fails leaves its output at -1.
    if (line.size() != 12 || line[3] != ' ') return false;
    a = decField(line, 4, 2);
    b = decField(line, 7, 2);
    c = decField(line, 10, 2);
    return a >= 0 && b >= 0 && c >= 0;
}

}  // namespace

// std::stod reads the leading number, so "1.08b" gives 1.08. A string that does not start with a
// number, or is out of range, gives 0.
double VirtualLogger::firmwareNumber() const {
    try {
        return std::stod(firmware_);
    } catch (...) {
        return 0;
    }
}

std::string VirtualLogger::identificationText() const {
    const char* prefix = kPrefixes[config_.prefix == 2 ? 1 : 0];
    return std::string(prefix) + " " + firmware_ + " " + config_.firmwareDate + " ; " +
           config_.serial;
}

VirtualLogger::Reply VirtualLogger::execute(const std::string& line, int64_t nowMs) {
    // Lines shorter than three characters, unknown command words, and any form a handler rejects
    // all produce a default-constructed Reply.
    if (line.size() < 3) return {};
    const std::string cmd = line.substr(0, 3);
    if (cmd == "RST") {
        if (line == "RST") return identify();
        // RST T and RST D set and clear only the title bit of the display flags byte. The other
        // flag bits are kept.
        const uint32_t flags = LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags;
        if (line == "RST T") {
            memory_.set(flags, memory_.at(flags) | LoggerMemory::kDisplayTitleBit);
            return Reply{true, true, "\n"};
        }
        if (line == "RST D") {
            memory_.set(flags, memory_.at(flags) & ~LoggerMemory::kDisplayTitleBit);
            return Reply{true, true, "\n"};
        }
        return {};
    }
    if (cmd == "GED") return readMemory(line);
    if (cmd == "STT") return setTitle(line, nowMs);
    if (cmd == "SCV") return setCoefficient(line);
    if (cmd == "NOS") return setSampling(line);
    if (cmd == "SGV") return setGains(line);
    if (cmd == "SOV") return setVoltage(line);
    if (cmd == "WRM") return setWarmUp(line);
    if (cmd == "BLT") return setBacklight(line);
    if (cmd == "TBW") return setInterval(line);
    if (cmd == "STM") return setTime(line, nowMs);
    if (cmd == "SDT") return setDate(line, nowMs);
    if (cmd == "CAL") return startReadings(line, nowMs);
    if (cmd == "DLD") return startDownload(line);
    // Unlike the other commands, CSD is matched as the whole line, so "CSD X" is not accepted. It
    // clears the stored records.
    if (line == "CSD") {
        records_.clear();
        return Reply{true, true, "\n"};
    }
    return {};
}

VirtualLogger::Reply VirtualLogger::identify() {
    // Old firmware knows only the date-and-time display; "RST" is how it is chosen there.
    if (firmwareNumber() < kOldFirmware) {
        const uint32_t flags = LoggerMemory::kSetupBlock + LoggerMemory::kSetupDisplayFlags;
        memory_.set(flags, memory_.at(flags) & ~LoggerMemory::kDisplayTitleBit);
    }
    // The reply is framed as LF, the identification text, then CR.
    std::string text(1, kLF);
    text.append(identificationText()).push_back(kCR);
    return Reply{true, true, text};
}

VirtualLogger::Reply VirtualLogger::readMemory(const std::string& line) {
    if (firmwareNumber() < kOldFirmware) return {};
    // The only accepted form is "GED XA" followed by five hex digits, 11 characters in all.
    if (line.size() != 11 || !startsWith(line, "GED XA")) return {};
    const long address = hexField(line, 6, 5);
    if (address < 0) return {};
    // The mask drops the bank digit, so "GED XA60010" and "GED XA00010" both read from 0x0010.
    const uint32_t a = static_cast<uint32_t>(address) & kAddressMask;
    // A block must fit inside the 64 KiB image, so addresses above 0xFFF0 are refused rather than
    // wrapped.
    if (a + kBlockBytes > LoggerMemory::kSize) return {};
    unsigned sum = 0;
    for (uint32_t i = 0; i < kBlockBytes; ++i) sum += memory_.at(a + i);
    char checksum[4];
    // The checksum is the two's complement of the byte sum, so the sixteen bytes plus the checksum
    // add to 0 modulo 256. For example, a sum of 0x1234 has low byte 0x34 and gives "CC". A low
    // byte of 0 gives "00".
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    std::string text(1, kLF);
    text.append(memory_.hex(a, kBlockBytes)).append(checksum).push_back(kCR);
    return Reply{true, true, text};
}

// "STT g UUUUUTTTTTTTTTTTTTTTT": group digit, 5 units characters, 16 title characters.
VirtualLogger::Reply VirtualLogger::setTitle(const std::string& line, int64_t nowMs) {
    // Column 4 holds the group digit, columns 6-10 the units and 11-26 the title. Because group is
    // one hex digit, it is always 0-15.
    if (line.size() != 27 || line[3] != ' ' || line[5] != ' ') return {};
    const long group = hexField(line, 4, 1);
    if (group < 0) return {};
    const uint32_t base = LoggerMemory::infoBase(static_cast<int>(group));
    memory_.setText(base + LoggerMemory::kInfoUnits, line.substr(6, 5), LoggerMemory::kUnitsLength);
    memory_.setText(base + LoggerMemory::kInfoTitle, line.substr(11, 16),
                    LoggerMemory::kTitleLength);
    // Writing a title also stamps the group's record date with today's month, day and two-digit
    // year as BCD.
    const LoggerClock::Fields today = clock_.at(nowMs);
    memory_.set(base + LoggerMemory::kInfoDate, toBcd(today.month));
    memory_.set(base + LoggerMemory::kInfoDate + 1, toBcd(today.day));
    memory_.set(base + LoggerMemory::kInfoDate + 2, toBcd(today.year % 100));
    return Reply{true, true, "\n"};
}

// "SCV gs dddddddddd": group, slot (gain index × 4 + order), ten hex digits.
VirtualLogger::Reply VirtualLogger::setCoefficient(const std::string& line) {
    // The group and slot digits are adjacent in columns 4 and 5, and the ten coefficient digits
    // are in columns 7-16.
    if (line.size() != 17 || line[3] != ' ' || line[6] != ' ') return {};
    const long group = hexField(line, 4, 1);
    const long slot = hexField(line, 5, 1);
    // The full ten-digit read only validates the field; the bytes are then taken two digits at a
    // time below.
    if (group < 0 || slot < 0 || hexField(line, 7, 10) < 0) return {};
    // For example, slot "6" gives gain set 1 and order 2, which is base + 0x80 × group + 32 + 16.
    const uint32_t a = LoggerMemory::coefficientAddress(
        static_cast<int>(group), static_cast<int>(slot / 4), static_cast<int>(slot % 4));
    for (uint32_t i = 0; i < LoggerMemory::kCoefficientBytes; ++i) {
        memory_.set(a + i, static_cast<uint8_t>(hexField(line, 7 + 2 * i, 2)));
    }
    return Reply{true, true, "\n"};
}

// "NOS gXX": group and the sampling byte.
VirtualLogger::Reply VirtualLogger::setSampling(const std::string& line) {
    // The sampling byte follows the group digit with no space: for example, "NOS 37F" gives group
    // 3 and byte 0x7F.
    if (line.size() != 7 || line[3] != ' ') return {};
    const long group = hexField(line, 4, 1);
    const long sampling = hexField(line, 5, 2);
    if (group < 0 || sampling < 0) return {};
    memory_.set(LoggerMemory::infoBase(static_cast<int>(group)) + LoggerMemory::kInfoSampling,
                static_cast<uint8_t>(sampling));
    return Reply{true, true, "\n"};
}

// "SGV g G1 G2 G3 G4" with an optional " R": the ranges in use are those up to the last
// gain that is not 00.
VirtualLogger::Reply VirtualLogger::setGains(const std::string& line) {
    // The 17-character form is "SGV g" followed by four " GG" fields at columns 5, 8, 11 and 14.
    // The reversed form appends " R" to make 19 characters.
    const bool reversed = line.size() == 19 && line.compare(17, 2, " R") == 0;
    if (line.size() != 17 && !reversed) return {};
    const long group = hexField(line, 4, 1);
    if (line[3] != ' ' || group < 0) return {};
    std::array<uint8_t, 4> gains{};
    // If all four gains are 00, ranges stays 1. For example, gains 01 0A 00 00 give ranges 2, so
    // the config byte is 0x20, or 0x28 with " R".
    int ranges = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t pos = 5 + 3 * i;
        const long g = hexField(line, pos + 1, 2);
        if (line[pos] != ' ' || g < 0) return {};
        gains[i] = static_cast<uint8_t>(g);
        if (g != 0) ranges = static_cast<int>(i) + 1;
    }
    const uint32_t base = LoggerMemory::infoBase(static_cast<int>(group));
    memory_.set(base + LoggerMemory::kInfoGainConfig,
                static_cast<uint8_t>(ranges << 4 | (reversed ? LoggerMemory::kReversedNibble : 0)));
    for (uint32_t i = 0; i < 4; ++i) memory_.set(base + LoggerMemory::kInfoGains + i, gains[i]);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setVoltage(const std::string& line) {
    // Reading the digits before the length test is harmless because hexField refuses a short line.
    // The accepted form is "SOV XX".
    const long code = hexField(line, 4, 2);
    if (line.size() != 6 || line[3] != ' ' || code < 0) return {};
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupVoltage,
                static_cast<uint8_t>(code));
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setWarmUp(const std::string& line) {
    // Three decimal digits, 000-255, are stored as the raw warm-up byte.
    const long code = decField(line, 4, 3);
    if (line.size() != 7 || line[3] != ' ' || code < 0 || code > 255) return {};
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupWarmUp, static_cast<uint8_t>(code));
    return Reply{true, true, "\n"};
}

// "BLT sss" or "BLT sssL": auto shut-off seconds (000 = manual), "L" for half power.
VirtualLogger::Reply VirtualLogger::setBacklight(const std::string& line) {
    // An 8-character line is accepted only when its last character is 'L'. For example, "BLT 010L"
    // stores 11 | 0x80 = 0x8B, and "BLT 000" stores 0.
    const bool low = line.size() == 8 && line[7] == 'L';
    if ((line.size() != 7 && !low) || line[3] != ' ') return {};
    const long seconds = decField(line, 4, 3);
    if (seconds < 0 || seconds > kMaxBacklightSeconds) return {};
    uint8_t value = seconds == 0 ? 0 : static_cast<uint8_t>(seconds + 1);
    if (low) value |= LoggerMemory::kBacklightLowBit;
    memory_.set(LoggerMemory::kSetupBlock + LoggerMemory::kSetupBacklight, value);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setInterval(const std::string& line) {
    long h = 0, m = 0, s = 0;
    // Hours are only limited to two digits, 00-99. An all-zero interval is refused. The three
    // fields are stored as BCD at setup bytes 8-10.
    if (!threeFields(line, h, m, s) || m > 59 || s > 59 || h + m + s == 0) return {};
    const uint32_t a = LoggerMemory::kSetupBlock + LoggerMemory::kSetupIntervalHours;
    memory_.set(a, toBcd(static_cast<int>(h)));
    memory_.set(a + 1, toBcd(static_cast<int>(m)));
    memory_.set(a + 2, toBcd(static_cast<int>(s)));
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setTime(const std::string& line, int64_t nowMs) {
    long h = 0, m = 0, s = 0;
    // The new time of day is applied at nowMs, and LoggerClock keeps the current date.
    if (!threeFields(line, h, m, s) || h > 23 || m > 59 || s > 59) return {};
    clock_.setTimeOfDay(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), nowMs);
    return Reply{true, true, "\n"};
}

VirtualLogger::Reply VirtualLogger::setDate(const std::string& line, int64_t nowMs) {
    long month = 0, day = 0, year = 0;
    // The fields arrive in MM DD YY order, and the day is checked against the month and the
    // two-digit year before the clock is touched.
    if (!threeFields(line, month, day, year)) return {};
    if (!LoggerClock::validDate(static_cast<int>(month), static_cast<int>(day),
                                static_cast<int>(year))) {
        return {};
    }
    clock_.setDate(static_cast<int>(month), static_cast<int>(day), static_cast<int>(year), nowMs);
    return Reply{true, true, "\n"};
}

int VirtualLogger::readingMv(int rangeIndex) {
    // Only the low two bits choose the range gain. The ideal millivolts then get optional Gaussian
    // noise from rng_.
    const double gain = config_.rangeGains[static_cast<std::size_t>(rangeIndex & 3)];
    double mv = gain * (config_.offsetMv + config_.mvPerUnit * config_.solution);
    if (config_.noiseMv > 0) {
        std::normal_distribution<double> noise(0.0, config_.noiseMv);
        mv += noise(rng_);
    }
    // A non-finite result becomes the maximum. Every result is clamped to 0..kMaxReadingMv and
    // rounded to the nearest whole millivolt.
    if (!std::isfinite(mv)) mv = kMaxReadingMv;
    return static_cast<int>(std::lround(std::clamp(mv, 0.0, double{kMaxReadingMv})));
}

// "CAL brg" (bursts-1, readings-1, gain digit) or "CAL br" without a gain digit. The
// gain digit's low two bits choose the range; bit 3 (reversed outputs) changes nothing
// for a sensor wired to match.
VirtualLogger::Reply VirtualLogger::startReadings(const std::string& line, int64_t nowMs) {
    // "CAL br" is 6 characters and "CAL brg" is 7. The readings digit at column 5 is validated but
    // not used by this handler.
    if ((line.size() != 6 && line.size() != 7) || line[3] != ' ') return {};
    const long bursts = hexField(line, 4, 1);
    if (bursts < 0 || hexField(line, 5, 1) < 0) return {};
    long gainDigit = 0;
    if (line.size() == 7) {
        gainDigit = hexField(line, 6, 1);
        if (gainDigit < 0) return {};
    }
    readingRange_ = static_cast<int>(gainDigit & 3);
    // A configured period wins. Otherwise the period is (bursts + 1) × 1000 / 30 ms with a 100 ms
    // floor. For example, burst digit 5 gives 6000 / 30 = 200 ms, while digit 0 gives 33 ms, which
    // is raised to 100 ms.
    readingPeriodMs_ = config_.readingPeriodMs > 0
                           ? config_.readingPeriodMs
                           : std::max(kMinReadingPeriodMs, (bursts + 1) * 1000 / kBurstsPerSecond);
    mode_ = Mode::Readings;
    // The first reading is due one full period after the reply delay, not immediately.
    readingAtMs_ = nowMs + config_.replyDelayMs + readingPeriodMs_;
    return Reply{true, true, "\n"};
}

// "DLD" / "DLD " all records as stored, "DLD S" sorted by group, "DLD g" one group. The
// stream itself waits for DC1.
VirtualLogger::Reply VirtualLogger::startDownload(const std::string& line) {
    // The selection is a copy, so records stored or cleared later do not change a download already
    // requested.
    selection_.clear();
    if (line == "DLD" || line == "DLD ") {
        selection_ = records_;
    } else if (line == "DLD S") {
        selection_ = records_;
        // The stable sort keeps the stored order of records within each group.
        std::stable_sort(selection_.begin(), selection_.end(),
                         [](const std::string& a, const std::string& b) {
                             return recordLineGroup(a) < recordLineGroup(b);
                         });
    } else if (line.size() == 5 && line[3] == ' ' && hexField(line, 4, 1) >= 0 &&
               !(line[4] >= 'a' && line[4] <= 'f')) {
        const int group = static_cast<int>(hexField(line, 4, 1)) + 1;
        for (const auto& r : records_) {
            if (recordLineGroup(r) == group) selection_.push_back(r);
        }
    } else {
        return {};
    }
    mode_ = Mode::AwaitDC1;
    // The stream restarts from the first selected record on every accepted DLD.
    nextRecord_ = 0;
    // Firmware before 1.08 confirmed a download request without the acceptance mark.
    return Reply{true, firmwareNumber() >= kOldFirmware, "\n"};
}

}  // namespace kv::sim
