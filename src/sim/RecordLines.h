#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::sim {

// One stored record of the logger, before it is written out as a fixed-column line.
struct LoggerRecord {
    struct Position {
        char northSouth = 'N';
        int latitudeDegrees = 0;
        double latitudeMinutes = 0;
        char eastWest = 'W';
        int longitudeDegrees = 0;
        double longitudeMinutes = 0;
    };

    int number = 1;                              // columns 1-4
    int group = 1;                               // 1..16, columns 6-7
    std::string dateTime = "01/01/24 00:00:00";  // columns 9-25
    std::string units = "mV";                    // columns 27-31
    double value = 0;                            // columns 32-40
    std::optional<Position> position;            // columns 41-63
};

// The logger's record line without its CR:
//   cols 1-4 record number, 5 ",", 6-7 group, 8 ",", 9-25 "MM/DD/YY HH:MM:SS", 26 ",",
//   27-31 units, 32-40 the value right-aligned; with a position also 41 N/S, 42-43 and
//   45-50 latitude degrees and minutes, 53 E/W, 54-56 and 58-63 longitude (63 characters,
//   64 with the CR).
std::string formatRecordLine(const LoggerRecord& record);

// The group number a record line carries in columns 6-7 (0 when unreadable).
int recordLineGroup(const std::string& line);

// A reproducible set of records spread over a few groups, every fourth one with a position.
std::vector<std::string> makeSampleRecordLines(int count, uint32_t seed);

}  // namespace kv::sim
