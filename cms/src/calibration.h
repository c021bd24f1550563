// The printer calibration in force: the last valid set a caller brought, else the built-in curves.
#pragma once

#include <cstdint>

#include "tables.h"

namespace cms {

struct CalibrationCurves {
    std::uint8_t curve[4][256];  // C, M, Y, K
};

// Takes the caller's 1,024 bytes when all four curves end in full ink (a set that does not is a
// failed or missing calibration read) and returns the curves in force for this call. Calls may
// overlap: the module-wide copy is read and replaced under a lock.
CalibrationCurves acceptCalibration(const std::uint8_t* halfToneCurve);

}  // namespace cms
