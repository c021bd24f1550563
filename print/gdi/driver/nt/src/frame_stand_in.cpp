// Logical page start and end until the display list's own arrive: a sheet per page with nothing drawn,
// handed on like any other. Weak, so the display list's definitions take their place.
#include <vector>

#include "page_records.h"
#include "pipeline.h"

namespace driver {

__attribute__((weak)) int DLCMF_LogicalPageStart(PDEV* pdev)
{
    if (pdev->flPageState & kJobAborted)
        return -1;
    ++pdev->wLogicalPage;
    ++pdev->wPhysPageCount;
    return 1;
}

__attribute__((weak)) int DLCMF_LogicalPageEnd(PDEV* pdev, int sendFlag)
{
    if (!sendFlag)
        return 1;
    std::vector<uint8_t> message = emptyPageMessage(*pdev);
    std::vector<uint8_t> job = DLCMF_FillJobInfo(*pdev, JobConfig{});
    PageHandOff page;
    page.jobInfo = std::span<const uint8_t>(job).subspan(8);
    page.pageInfo = std::span<uint8_t>(message).subspan(meta::kPageInfoOffsetInHead, meta::kPageInfoSize);
    size_t at = meta::kPageHeadSize;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        const uint32_t size = meta::u32At(message.data(), meta::head::dwBlockSizes + 4 * i);
        page.blocks[i].first = std::span<const uint8_t>(message).subspan(at, size);
        at += size;
    }
    return PM_AddAPage(pdev, pdev->hPrinter, page) ? 1 : 0;
}

}  // namespace driver
