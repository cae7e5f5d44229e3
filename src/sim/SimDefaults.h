#pragma once

#include <cstdint>

#include "sim/VirtualLogger.h"

namespace kv::sim {

constexpr int kDefaultSampleRecords = 20;

// A logger as it comes out of the box for a demonstration: factory settings in memory,
// `records` sample records stored, and its clock set from the computer's local time.
// (A bare VirtualLogger has unprogrammed memory, no records and a clock at 01/01/24.)
void setUpFreshLogger(VirtualLogger& logger, int64_t nowMs, int records = kDefaultSampleRecords);

// Sets the logger's clock from the computer's local time.
void setClockFromComputer(VirtualLogger& logger, int64_t nowMs);

}  // namespace kv::sim
