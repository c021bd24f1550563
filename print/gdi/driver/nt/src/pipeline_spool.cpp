// Writing to the spooler: the continued write, the two write modes, format-1 output and the drain of the
// band-block table.
#include <algorithm>

#include "base/errors.h"
#include "drv_log.h"
#include "pipeline_parts.h"
#include "spool/winspool.h"

namespace driver {
namespace pipe {

uint32_t deliver(HANDLE hPrinter, const uint8_t* data, uint32_t length)
{
    uint32_t done = 0;
    while (done < length) {
        DWORD written = 0;
        BOOL ok = WritePrinter(hPrinter, const_cast<uint8_t*>(data + done), length - done, &written);
        // Bytes reported by a failing call still count, and the cap keeps done from passing length
        // if the spooler reports too many.
        done += std::min<uint32_t>(written, length - done);
        // Without the zero test, a spooler that answers TRUE but takes nothing would keep this
        // loop running forever.
        if (!ok || written == 0)
            break;
    }
    return done;
}

pipeline::RendererBinding binding(const PDEV& pdev)
{
    return {pdev.pfnOpenJob, pdev.pfnReceiveMetaData, pdev.pfnFreeMemBlock, pdev.pfnCloseJob};
}

// The abort mark is sampled once here; if it is set later, only the next Drain sees it. pBandTable
// must not be null. blockLine is kept as a pointer and has to outlive the drain.
Drain::Drain(PDEV* pdev, HANDLE hPrinter, const char* blockLine)
    : pdev_(pdev),
      // Once the spooler has failed the job, nothing more goes to it: the blocks are only passed on
      // so the renderer can free them.
      drain_(*pdev->pBandTable,
             [hPrinter, aborted = (pdev->flPageState & kJobAborted) != 0](const uint8_t* b, uint32_t n) {
                 return aborted ? 0u : deliver(hPrinter, b, n);
             },
             pdev->iBandPos)
{
    if (blockLine)
        drain_.onBlock([blockLine](uint32_t size) { DrvDbgPrintA(blockLine, static_cast<int>(size)); });
}

bool Drain::finish()
{
    // Stored before the failure test, so the next drain goes on from the new position even after a
    // spooler failure.
    pdev_->iBandPos = drain_.position();
    if (!drain_.failed())
        return true;
    pdev_->flPageState |= kJobAborted;
    return false;
}

}  // namespace pipe

BOOL PSP_WriteSpool(HANDLE hPrinter, const void* data, DWORD length, int mode)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length && !bytes)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    switch (mode) {
    case kSpoolPieces:
        // 10,000 bytes go out as 4,096, 4,096 and 1,808. When a piece fails, the earlier ones have
        // already reached the spooler.
        for (DWORD done = 0; done < length;) {
            const uint32_t piece = std::min<uint32_t>(pipeline::kWritePiece, length - done);
            if (pipe::deliver(hPrinter, bytes + done, piece) != piece)
                return FALSE;
            done += piece;
        }
        return TRUE;
    case kSpoolWhole:
        return pipe::deliver(hPrinter, bytes, length) == length;
    // An unknown mode writes nothing and still answers TRUE.
    default:
        return TRUE;
    }
}

BOOL PM_PushData(PDEV* pdev, const void* data, DWORD length)
{
    // An empty push is FALSE but leaves the job alive; only a failed write marks it aborted.
    if (!pdev || !pdev->pDisplayList || length == 0)
        return FALSE;
    if (PSP_WriteSpool(pdev->hPrinter, data, length, kSpoolWhole))
        return TRUE;
    pdev->flPageState |= kJobAborted;
    return FALSE;
}

BOOL PM_DrainBandBlocks(PDEV* pdev, HANDLE hPrinter)
{
    if (!pdev || !pdev->pBandTable)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    pipe::Drain drain(pdev, hPrinter);
    drain.get().drain();
    // finish() has to follow drain(), since it is what stores the position and the abort mark in
    // the device instance.
    return drain.finish();
}

}  // namespace driver
