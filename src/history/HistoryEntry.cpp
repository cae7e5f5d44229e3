#include "history/HistoryEntry.h"

namespace kv::history {

bool IsFittedMethod(const std::string& method) {
    return method == "assisted" || method == "quick" || method == "calibrate";
}

}  // namespace kv::history
