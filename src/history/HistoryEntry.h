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
    // The logger's own bytes (Latin-1, may hold bytes beyond ASCII): converted only where they
    // become text.
    std::string title;
    std::string units;
    int gain = 1;        // the gain set written, 1..4
    std::string method;  // "assisted", "quick", "calibrate", "write-coefficient"
    std::vector<CalibrationPoint> points;
    int order = 0;  // 0 when there is no fit
    bool forced = false;
    // The point a forced fit passes through (the one of the smallest reading).
    std::optional<CalibrationPoint> forcedThrough;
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
    std::string backup;  // the settings file written before the erase; empty: none
};

struct SettingsLoad {
    std::string file;
    int lines = 0;
};

enum class Kind { Calibration, Download, Upgrade, SettingsLoad };

// "calibration", "download", "upgrade", "load": the kind's word in every form an entry is kept
// or shown in (JSON, the database, the hash's canonical text, the listings).
const char* KindName(Kind kind);
std::optional<Kind> KindFromName(const std::string& name);

// The methods whose calibrations were made by a fit to standards: only these, complete, count
// as a group's calibration for its due date. "entered" and "write-coefficient" are typed
// coefficients.
bool IsFittedMethod(const std::string& method);

// One entry of the history: what happened, to which logger, by whom, when.
struct Entry {
    std::string id;              // a UUID, lower-case, with hyphens
    std::string time;            // UTC, ISO 8601 with milliseconds "YYYY-MM-DDThh:mm:ss.sssZ"
    std::string serial;          // the logger's serial number (the logger's bytes, Latin-1)
    std::string firmware;        // the logger's firmware version
    std::string operatorName;    // the operating system's account that ran the program
    std::string host;            // the computer's name
    std::string program;         // "keldervox" (the window) or "keldervox-cli COMMAND"
    std::string programVersion;  // e.g. "3.16"
    std::variant<Calibration, Download, Upgrade, SettingsLoad> detail;

    // The chain of the logger's entries in one database: the hash of the entry before this one
    // (empty for the first), and SHA-256 over this entry's canonical text (EntryHash.h). Set by
    // the store when the entry is first written; kept as they are when entries are copied.
    std::string previousHash;
    std::string hash;
    // Set by a server, outside the hash: when it received the entry and as which database user.
    std::string receivedAt;
    std::string databaseUser;

    Kind kind() const { return static_cast<Kind>(detail.index()); }
};

}  // namespace kv::history
