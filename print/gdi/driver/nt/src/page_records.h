// Writers of the job record (GDIMETAJOBHEAD) and of the page message (GDIMETAPAGEHEAD, page information and
// the five tagged blocks), with the paper, long-edge, media and tray code tables they use.
#pragma once

#include <cstdint>
#include <vector>

#include "pdev.h"

namespace driver {

WORD printerPaperCode(int paperSize);
WORD longEdgePaperCode(WORD paperCode);
WORD printerMediaCode(int mediaType);
WORD trayClass(int defaultSource);

// Values the job record takes from the configuration file at job start.
struct JobConfig {
    WORD wCompressMode = 2;     // "CompressMode" of [RENDER_DEBUG]
    BYTE bCMSBitMode = 1;       // "CMSBitMode" of [DRV_DEBUG]
};

// The 3,482-byte job record as sent: dwDuplexPublic and the high bits of wDocStyle included.
std::vector<uint8_t> DLCMF_FillJobInfo(const PDEV& pdev, const JobConfig& cfg);

// Bands of the sheet: the page height in lines over the band height, rounded up.
int sheetBandCount(const PDEV& pdev);

// The 224-byte page information of the sheet being closed (block descriptors left zero).
std::vector<uint8_t> DLCMF_FillPageInfo(const PDEV& pdev, int bandCount);

// A whole page message with nothing drawn: each band holds only its band end.
std::vector<uint8_t> emptyPageMessage(const PDEV& pdev);

}  // namespace driver
