#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kv::history {

// One coefficient of a group as the logger holds it: gain set 1..4, order 0..3, the logger's
// ten hex digits and the number they stand for.
struct Coefficient {
    int gain = 1;
    int order = 0;
    std::string hex;
    double value = 0;
};

// A group's sixteen coefficients: gain sets 1..4, each with orders 0..3, in that order.
using Coefficients = std::array<Coefficient, 16>;

struct CalibrationPoint {
    double reading = 0;   // the sensor's reading in mV
    double value = 0;     // the standard's value, in the group's units
    double residual = 0;  // value - equation(reading)
};

// A calibration that reached the logger: assisted, quick, the command line's calibrate or
// write-coefficient. `complete` is false when the chain of lines was cut short; `after` then
// holds what the logger accepted.
struct Calibration {
    int group = 1;  // 1..16
    std::string title;
    std::string units;
    int gain = 1;        // the gain set written, 1..4
    std::string method;  // "assisted", "quick", "calibrate", "write-coefficient"
    std::vector<CalibrationPoint> points;
    int order = 0;  // 0 when there is no fit
    bool forced = false;
    std::optional<double> r2;
    std::optional<double> standardError;
    Coefficients before{};
    Coefficients after{};
    bool complete = true;
    int linesAccepted = 0;
};

struct Download {
    std::string mode;  // "all", "sorted", "group N"
    std::string file;
    long long records = 0;
    std::string sha256;  // of the file as written, lower-case hex
    // The records were read twice and every line of the file was read alike by two reads.
    bool verified = false;
};

struct Upgrade {
    std::string image;
    std::string result;  // "done", or what went wrong in the user's words
    std::string firmwareBefore;
    std::string firmwareAfter;
};

struct SettingsLoad {
    std::string file;
    int lines = 0;
};

enum class Kind { Calibration, Download, Upgrade, SettingsLoad };

// One entry of the history: what happened, to which logger, by whom, when.
struct Entry {
    std::string id;              // a UUID, lower-case, with hyphens
    std::string time;            // UTC, ISO 8601 "YYYY-MM-DDThh:mm:ssZ"
    std::string serial;          // the logger's serial number
    std::string firmware;        // the logger's firmware version
    std::string operatorName;    // the login name
    std::string programVersion;  // e.g. "3.16"
    std::variant<Calibration, Download, Upgrade, SettingsLoad> detail;

    Kind kind() const { return static_cast<Kind>(detail.index()); }
};

}  // namespace kv::history
