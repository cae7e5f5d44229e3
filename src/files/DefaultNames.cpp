#include "files/DefaultNames.h"

namespace kv {

std::string DefaultHexFileName(const std::string& appFolder) {
    return appFolder + "/KV316.hex";
}

std::string DefaultDataFileName(const std::string& appFolder, const LocalTime& t) {
    return appFolder + "/KVdata" + std::to_string(t.year % 10) + std::to_string(t.dayOfYear) +
           ".txt";
}

}  // namespace kv
