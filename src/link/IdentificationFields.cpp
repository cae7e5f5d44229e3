/*
 * Cuts an identification text into maker, firmware and serial at fixed 1-based positions, trimming
 * blanks. LoggerSerial falls back to the whole text when no serial is found.
 */
#include "link/IdentificationFields.h"

#include <cctype>

#include "engine/TextNumbers.h"

namespace kv {

namespace {

constexpr size_t kVersionPosition = 37;  // 1-based, "3.16"
constexpr size_t kVersionLength = 4;
constexpr size_t kSerialTagPosition = 53;  // "S/N "
constexpr size_t kSerialPosition = 57;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // Keeps the span from the first to the last non-blank, so " 3.16 " gives "3.16". All blanks
    // give empty.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

IdentificationFields SplitIdentification(const std::string& sn) {
    IdentificationFields fields;
    // Both makers' prefixes end their name at the semicolon.
    const size_t semicolon = sn.find(';');
    if (semicolon != std::string::npos) fields.maker = Trimmed(sn.substr(0, semicolon));
    fields.firmware = Trimmed(Mid(sn, kVersionPosition, kVersionLength));
    // The serial is read only when "S/N " stands exactly at 53 to 56. Otherwise it stays empty.
    if (Mid(sn, kSerialTagPosition, 4) == "S/N ") {
        // Position 57 is index 56. Copying ends at the first non-alphanumeric character or at the
        // end of the text.
        for (size_t i = kSerialPosition - 1; i < sn.size(); ++i) {
            if (!std::isalnum(static_cast<unsigned char>(sn[i]))) break;
            fields.serial += sn[i];
        }
    }
    return fields;
}

std::string LoggerSerial(const std::string& snString) {
    std::string serial = SplitIdentification(snString).serial;
    return serial.empty() ? snString : serial;
}

}  // namespace kv
