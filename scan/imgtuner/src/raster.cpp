// Failure reporting shared by every export.
#include "raster.h"

#include "base/errors.h"

namespace imgtuner {

int32_t rejected() { return ps::fail(kBadArgument, ERROR_INVALID_PARAMETER); }

}  // namespace imgtuner
