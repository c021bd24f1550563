// Lookup-table colour conversion of one band into the 8-bit work planes.
#pragma once

#include "band_job.h"
#include "calibration.h"
#include "work_planes.h"

namespace cms {

// Fills the work planes: plane 0 is C (K when there is one plane), then M, Y and K.
void ConvertBand(const BandJob& job, const CalibrationCurves& calibration, WorkPlanes& planes);

}  // namespace cms
