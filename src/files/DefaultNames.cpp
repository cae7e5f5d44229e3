#include "files/DefaultNames.h"

#include "engine/TextNumbers.h"

namespace kv {

std::string DefaultHexFileName(const std::string& appFolder) {
    return appFolder + "/KV316.hex";
}

std::string DefaultDataFileName(const std::string& appFolder, const LocalTime& t) {
    return appFolder + "/KVdata" + std::to_string(t.year % 10) + std::to_string(t.dayOfYear) +
           ".txt";
}

std::string DefaultSettingsFileName(const std::string& appFolder, const std::string& loggerLabel) {
    // The label's characters 18 to 21 are the four digits after "S/N A".
    return appFolder + "/KVSU" + Mid(loggerLabel, 18, 4) + ".txt";
}

}  // namespace kv
