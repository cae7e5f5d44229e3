/*
 * Builds the texts a calibration report shows and is saved under: a document name whose characters
 * are made fit for a file name, the time the report was made, the serial number taken from the
 * logger's identification, and the firmware version.
 */
#include "calibration/ReportNames.h"

#include <cstdio>
#include <string_view>

#include "link/PortSearch.h"

namespace kv {

namespace {

constexpr std::string_view kUnsafe = "/\\:*?\"<>| ";
constexpr char kControlLimit = 0x20;

}  // namespace

std::string FileSafeName(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const bool control = static_cast<unsigned char>(c) < kControlLimit;
        // Control characters and each listed character become '_' one for one, so the length never
        // changes. Bytes above 0x7F are neither and pass unchanged.
        if (control || kUnsafe.find(c) != std::string_view::npos) c = '_';
    }
    return safe;
}

std::string ReportDocumentName(const std::string& kind, int group, const LocalTime& at) {
    char name[64];
    // Group 3 gives "_G03_" followed by the year, month and day as four, two and two digits.
    std::snprintf(name, sizeof name, "_G%02d_%04d%02d%02d", group, at.year, at.month, at.day);
    return FileSafeName(kind + name);
}

std::string ReportTimeText(const LocalTime& at) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", at.year, at.month, at.day, at.hour,
                  at.minute);
    return text;
}

std::string ReportSerialNumber(const std::string& identification) {
    if (identification.empty()) return {};
    std::string label = PortSearch::SerialLabel(identification);
    for (const std::string_view prefix : {"Keldervox:  ", "S/N "}) {
        if (label.starts_with(prefix)) label.erase(0, prefix.size());
    }
    return label;
}

std::string ReportFirmwareText(double firmwareVersion) {
    if (firmwareVersion <= 0) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", firmwareVersion);
    return text;
}

}  // namespace kv
