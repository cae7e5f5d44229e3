/*
 * Sets up a VirtualLogger for a demonstration by loading factory memory, storing seeded sample
 * records and setting the logger clock from the computer's local time.
 */
#include "sim/SimDefaults.h"

#include <ctime>

#include "sim/RecordLines.h"

namespace kv::sim {

void setClockFromComputer(VirtualLogger& logger, int64_t nowMs) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    // struct tm counts years from 1900 and months from 0, so both are shifted to calendar values
    // first.
    logger.clock().set({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec},
                       nowMs);
}

void setUpFreshLogger(VirtualLogger& logger, int64_t nowMs, int records) {
    logger.memory().loadFactorySettings();
    logger.setRecords(makeSampleRecordLines(records, logger.config().seed));
    setClockFromComputer(logger, nowMs);
}

}  // namespace kv::sim
