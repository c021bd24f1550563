// GDIPrintCMSmain's body: the argument checks, the destination rule and the two stages.
#pragma once

#include <cstdint>

#include "cms/records.h"

namespace cms {

std::int32_t printBand(CMSSrc* src, CMSSettings* settings, CMSCalibrations* calibrations, CMSDst* dst);

}  // namespace cms
