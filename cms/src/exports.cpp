// The library's two exports; nothing else leaves the module.
#include "cms/exports.h"

#include "print_band.h"

extern "C" {

[[gnu::visibility("default")]] std::int32_t GDIPrintCMSmain(cms::CMSSrc* src, cms::CMSSettings* settings,
                                                            cms::CMSCalibrations* calibrations, cms::CMSDst* dst)
{
    try {
        return cms::printBand(src, settings, calibrations, dst);
    } catch (...) {
        // Nothing in the band path throws; a caller across a C boundary must never see an exception.
        return static_cast<std::int32_t>(cms::Result::NeedMemory);
    }
}

[[gnu::visibility("default")]] std::uint32_t GetCMSDllVersion() { return cms::kInterfaceVersion; }

}
