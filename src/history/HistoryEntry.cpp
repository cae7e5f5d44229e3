/*
 * Maps each entry kind to its stored word and back by position in one table, and tells which
 * calibration methods come from a fit.
 */
#include "history/HistoryEntry.h"

namespace kv::history {

namespace {

// The order must match the Kind enumerators, because both lookups use the enumerator's value as
// the index.
constexpr std::array<const char*, 4> kKindNames{"calibration", "download", "upgrade", "load"};

}  // namespace

const char* KindName(Kind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<Kind> KindFromName(const std::string& name) {
    for (size_t i = 0; i < kKindNames.size(); ++i) {
        if (name == kKindNames[i]) return static_cast<Kind>(i);
    }
    return std::nullopt;
}

bool IsFittedMethod(const std::string& method) {
    return method == "assisted" || method == "quick" || method == "calibrate";
}

}  // namespace kv::history
