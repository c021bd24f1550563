// The module-wide calibration copy, shared by every call on the module.
#include "calibration.h"

#include <cstring>
#include <mutex>

#include "cms_log.h"

namespace cms {

namespace {

// Constant-initialised: loading the module runs no code that could fail.
struct Store {
    std::mutex lock;
    bool received = false;  // until a valid set arrives the built-in curves are in force
    CalibrationCurves curves{};
};

constinit Store store;

bool isValid(const std::uint8_t* set)
{
    for (int p = 0; p < 4; ++p)
        if (set[256 * p + 255] != 0xFF) return false;
    return true;
}

}  // namespace

CalibrationCurves acceptCalibration(const std::uint8_t* halfToneCurve)
{
    bool valid = isValid(halfToneCurve);
    if (!valid) logLine("cms: invalid ht calibration lut, default setting!\n");
    CalibrationCurves inForce;
    std::lock_guard guard(store.lock);
    if (valid) {
        std::memcpy(store.curves.curve, halfToneCurve, sizeof store.curves.curve);
        store.received = true;
    }
    std::memcpy(inForce.curve, store.received ? store.curves.curve : tables::calibrationDefault,
                sizeof inForce.curve);
    return inForce;
}

}  // namespace cms
