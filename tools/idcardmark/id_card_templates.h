// The card orientation mark as 8-bit gray pictures, one per resolution (rows × columns).
#pragma once

namespace scanbench {

extern const unsigned char kMark75[33 * 36];
extern const unsigned char kMark150[70 * 75];    // also for 200 dpi
extern const unsigned char kMark300[133 * 143];
extern const unsigned char kMark600[266 * 286];

}  // namespace scanbench
