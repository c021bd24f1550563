// The choice of band coder by CompressMode.
#include "band_coder.h"

#include "jbig_coder.h"
#include "row_delta.h"

namespace render {

const BandCoder* BandCoderFor(meta::CompressMode mode)
{
    static const JbigCoder jbig;
    static const RowDeltaCoder rowDelta;
    switch (mode) {
    case meta::CompressMode::RowRle: return &rowDelta;
    case meta::CompressMode::Jbig: return &jbig;
    default: return nullptr;
    }
}

}  // namespace render
