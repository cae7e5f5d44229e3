/*
 * Formats stored records as the logger's fixed-column text lines, reads the group number back out
 * of such a line, and builds seeded sample record sets through the same formatter. recordLineGroup
 * reads columns 6-7 exactly as formatRecordLine writes them.
 */
#include "sim/RecordLines.h"

#include <cstdio>
#include <random>

namespace kv::sim {

std::string formatRecordLine(const LoggerRecord& r) {
    char buf[96];
    // The number wraps at 10000 and the group at 100. Date/time and units are padded or cut to 17
    // and 5 characters, so the fields sum to 40 columns.
    std::snprintf(buf, sizeof buf, "%04d,%02d,%-17.17s,%-5.5s%9.3f", r.number % 10000,
                  r.group % 100, r.dateTime.c_str(), r.units.c_str(), r.value);
    std::string line(buf);
    line.resize(40, ' ');  // a value wider than 9 columns is cut, as the logger's field is
    if (!r.position) return line;
    const auto& p = *r.position;
    // For example, N 45° 30.125' W 122° 15.5' gives "N45 30.125  W122 15.500", which is 23
    // characters and brings the line to 63.
    std::snprintf(buf, sizeof buf, "%c%02d %06.3f  %c%03d %06.3f", p.northSouth,
                  p.latitudeDegrees % 100, p.latitudeMinutes, p.eastWest, p.longitudeDegrees % 1000,
                  p.longitudeMinutes);
    line += buf;
    line.resize(63, ' ');
    return line;
}

int recordLineGroup(const std::string& line) {
    if (line.size() < 7) return 0;
    const char a = line[5];
    const char b = line[6];
    // Anything other than two digits at indices 5 and 6 reads as 0, which matches no real group.
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

std::vector<std::string> makeSampleRecordLines(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(0.0, 500.0);
    std::vector<std::string> lines;
    int minute = 0;
    for (int i = 0; i < count; ++i) {
        LoggerRecord r;
        r.number = i + 1;
        r.group = 1 + static_cast<int>(rng() % 3);  // a few groups, interleaved
        char dt[32];
        // Each record is 10 minutes after the previous one, with hours cycling from 8 through 19.
        // Seconds step by 7, wrapping at 60.
        std::snprintf(dt, sizeof dt, "05/21/03 %02d:%02d:%02d", 8 + minute / 60 % 12, minute % 60,
                      (i * 7) % 60);
        minute += 10;
        r.dateTime = dt;
        r.units = r.group == 1 ? "NTU" : "mg/l";
        r.value = value(rng);
        if (i % 4 == 3) {
            r.position = LoggerRecord::Position{'N', 45, 30.125 + i % 10, 'W', 122, 15.5};
        }
        lines.push_back(formatRecordLine(r));
    }
    return lines;
}

}  // namespace kv::sim
