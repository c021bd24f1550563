// Threshold screening of the work planes into the caller's 1- or 2-bit ink planes.
#pragma once

#include <cstdint>

#include "band_job.h"
#include "work_planes.h"

namespace cms {

// Screens each work plane into dst (plane p at p x height x lineBytes) and releases it. Positions are
// page positions, so bands that meet on the page continue every screen without a seam.
void HalftoneBand(const BandJob& job, WorkPlanes& planes, std::uint8_t* dst, std::size_t lineBytes);

}  // namespace cms
