#pragma once

#include <string>

#include "ports/Clock.h"

namespace kv {

// A calibration report's document name, "KVcal_G03_20261213": the print dialog and the PDF
// file choice offer it as a file name, so it carries no folder separator, colon or blank
// (a report title such as "Group # 3: ... 12/13/26" would name folders that do not exist).
// `kind` is a short word of letters ("KVcal", "KVquickcal"); `group` is 1 to 16.
std::string ReportDocumentName(const std::string& kind, int group, const LocalTime& at);

// `text` with every character a file name cannot hold on the systems the program runs on
// (folder separators, colons, wildcards, quotes, control characters) and blanks replaced by "_".
std::string FileSafeName(const std::string& text);

// "2026-12-13 14:05": the date and time a report was made, as printed on it.
std::string ReportTimeText(const LocalTime& at);

// The logger's serial number alone, as its label shows it after "S/N"; empty without one.
std::string ReportSerialNumber(const std::string& identification);
// "3.16"; empty while no identification is in force (version 0).
std::string ReportFirmwareText(double firmwareVersion);

}  // namespace kv
