// CTScanner_C's job: the scan thread (lock, the page loop with its receive loop, the next-page query,
// unlock) and the adjustment thread of each page.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "clock/time.h"
#include "debug_print.h"
#include "platform_c/scanner_c.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"

namespace wire = scanlink::wire_c;

namespace {

constexpr uint32_t kReceiveBuffer = 0x500000;  // 5 MiB: the largest data block taken
// Replaces the m_sleepTime time-out once a page's first reply is in, so it comes into play only
// when m_sleepTime is not 0.
constexpr int32_t kAfterFirstReplyS = 120;
constexpr int32_t kDrainTimeoutS = 5;
constexpr DWORD kNextPagePollMs = 2000;
// Sets the adjustment thread's working memory: with 7650 bytes per device line, one block takes 64
// * 7650 = 489600 bytes.
constexpr uint32_t kBlockLines = 64;

}  // namespace

// Pages run strictly one after another. For each one the scan info is sent, the previous
// adjustment thread is joined, a new one is started, and receivePage fills the raw ring while that
// thread empties it. A break leads to the unlock below the loop, and a refused scan info unlocks
// on its own. The return value is the lock or unlock result; the outcome of the job itself is in
// m_nLastError and m_ScannerState.
int32_t CTScanner_C::Scan()
{
    if (int32_t r = LockScanner(); r != 0) {
        m_nLastError = static_cast<uint32_t>(r);
        m_ScannerState = StateC_Stop;
        DebugPrintA("Scan Thread: Lock Scanner error.");
        return r;
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kReceiveBuffer]);
    if (!buffer) {
        m_ScannerState = StateC_Stop;
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        DebugPrintA("Scan Thread: mem malloc fail.  m_buf");
        return ScanLink_STATUS_NO_MEMORY;
    }
    // The product is formed in 64 bits and capped at INT32_MAX, so it cannot wrap: 7650 bytes by
    // 3520 lines gives 26928000. Both threads measure the page by this number, so it must be set
    // before the first adjustment thread starts.
    m_InTotalSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_iLineBytesIn) * m_inLenght, INT32_MAX));
    bool anyCancel = false, linkFailed = false;
    for (bool first = true;; first = false) {
        m_nReceived = 0;
        if (m_bStop) {
            SimpleReq(wire::kCmdCancel);
            break;
        }
        if (linkFailed) {
            DebugPrintA("Scan Thread: Scanner is not ready.");
            break;
        }
        if (SetScanInfo() != 0) {
            int32_t unlocked = UnlockScanner();
            m_ScannerState = StateC_Stop;
            m_nLastError = ScanLink_STATUS_IO_ERROR;
            return unlocked;
        }
        // Each ring is reset by its writer: the raw ring here, once the previous page's adjustment
        // has taken all of it; the delivered ring by the new adjustment thread.
        waitAndClose(m_hAdjThread);
        m_DataPoolFormMFP.ResetPool();
        ++m_pagesStarted;
        struct Start {
            CTScanner_C* self;
            bool nextPage;
        };
        // Started before receivePage because this thread is the raw ring's only reader: a page
        // larger than the ring would otherwise wait for room for ever. The Start record belongs to
        // the new thread, which frees it. The first page passes false, as no earlier page can
        // still be in the delivered ring.
        m_hAdjThread = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                std::unique_ptr<Start> start(static_cast<Start*>(p));
                start->self->DataAdj_C(start->nextPage);
                return 0;
            },
            new Start{this, !first}, 0, nullptr);
        if (m_sleepTime != 0) m_stream->SetTimeout(m_sleepTime);
        bool cancelWritten = false;
        receivePage(buffer.get(), cancelWritten, linkFailed);
        // cancelWritten starts afresh with each page, so a cancel is remembered here for the state
        // set after the unlock.
        anyCancel = anyCancel || cancelWritten;
        if (m_nFeedMode != 2 || m_nLastError != 0) break;
        if (askNextPage() != 0) break;
    }
    int32_t result = UnlockScanner();
    // Stop makes an adjustment thread that is still waiting give up. After a clean end the state
    // is therefore left alone, so the last page, whose thread is not joined here, can still be
    // delivered.
    if (anyCancel || m_nLastError != 0) m_ScannerState = StateC_Stop;
    DebugPrintA("Scan Thread: Exit scan, nErrorCode = %d, m_ScannerState = %d  m_nLastError =%d ", result,
                m_ScannerState.load(), static_cast<int>(m_nLastError.load()));
    return result;
}

int32_t CTScanner_C::askNextPage()
{
    m_iPushStatus = 13;
    int32_t r;
    while ((r = SimpleReq(wire::kCmdNextPage)) == 13) {
        // The device waits for the user to lay the next sheet.
        Sleep(kNextPagePollMs);
        // Looked at only after the sleep, so a cancel during the wait takes effect up to 2 seconds
        // late.
        if (m_nLastError == ScanLink_STATUS_CANCELLED) {
            SimpleReq(wire::kCmdCancel);
            m_ScannerState = StateC_Stop;
            return -1;
        }
    }
    // Every answer other than 0, a failed exchange included, is reported to the reader as no
    // further page.
    m_iPushStatus = r == 0 ? 0 : 2;
    return r == 0 ? 0 : 2;
}

void CTScanner_C::receivePage(uint8_t* buffer, bool& cancelWritten, bool& linkFailed)
{
    bool complete = false;
    bool firstReply = m_sleepTime != 0;
    // For stream failures: setting m_nLastError to the non-zero status also keeps Scan from asking
    // for another page.
    auto fail = [&](int32_t status) {
        SimpleReq(wire::kCmdCancel);
        m_ScannerState = StateC_Stop;
        m_nLastError = static_cast<uint32_t>(status);
        linkFailed = true;
    };
    for (;;) {
        // Tested between replies only, so an abort never splits a data block; it waits until the
        // current header and its bytes have been read.
        if (m_bStop) {
            DebugPrintA("Scan Thread: AbortScan by main thread.");
            if (!cancelWritten) {
                // The cancel goes straight out; the device's answer is read as the page's next reply.
                const auto cmd = wire::command(wire::kCmdCancel);
                int32_t moved = 0;
                int32_t status = m_stream->Write(cmd.data(), wire::kCommandSize, &moved);
                m_ScannerState = StateC_Stop;
                // A cancel that went out only in part counts as an I/O error, not as a cancelled
                // job.
                m_nLastError = status == 0 && moved == int32_t(wire::kCommandSize) ? ScanLink_STATUS_CANCELLED
                                                                                    : ScanLink_STATUS_IO_ERROR;
                cancelWritten = true;
            }
            m_bStop = 0;
        }
        std::array<uint8_t, wire::kReplySize> reply{};
        if (int32_t status = readAll(reply.data(), wire::kReplySize); status != 0) {
            DebugPrintA("Scan Thread: receive respond error (%d).", status);
            fail(status);
            return;
        }
        if (firstReply) {
            m_stream->SetTimeout(kAfterFirstReplyS);
            firstReply = false;
        }
        // Once the page is complete, a further data block is not accepted here and falls through
        // to the senseless-reply branch at the end of the loop.
        if (reply[wire::kReplyKind] == wire::kReplyData && !complete) {
            const uint32_t length = ps::le32(&reply[wire::kReplyLength]);
            if (length > kReceiveBuffer) {
                // Larger than the receive buffer: none of it is read, and the page ends failed.
                DebugPrintA("Scan Thread: data block of %u bytes exceeds the receive buffer", length);
                SimpleReq(wire::kCmdCancel);
                m_ScannerState = StateC_Stop;
                m_nLastError = ScanLink_STATUS_IO_ERROR;
                linkFailed = true;
                return;
            }
            // The whole block is read even after a cancel, since the next 8-byte reply starts
            // right behind it. Only then is a cancelled page's data dropped, and the loop goes on
            // until a status reply arrives.
            if (int32_t status = readAll(buffer, length); status != 0) {
                DebugPrintA("Scan Thread: Read data error!");
                fail(status);
                return;
            }
            if (cancelWritten) continue;
            // Bytes past the device page belong to no line of it.
            const uint32_t take = std::min(length, m_InTotalSize - m_nReceived);
            bool room = true;
            // A full ring holds the scan thread here, and with it the reading from the device,
            // until the adjustment thread makes room. After a stop the block is dropped, but the
            // replies are still read to the end of the page.
            while (m_DataPoolFormMFP.WaitForFreeLen(take) != 0)
                if (stopped()) {
                    room = false;
                    break;
                }
            if (room) {
                m_DataPoolFormMFP.Put(buffer, take, nullptr);
                m_nReceived += take;
            }
            if (m_nReceived >= m_InTotalSize) complete = true;
            continue;
        }
        if (reply[wire::kReplyKind] == wire::kReplyStatus) {
            const int8_t code = static_cast<int8_t>(reply[wire::kReplyCode]);
            if (code == wire::kStatusStop) {
                DebugPrintA("Scan: stop from MFP (%d)", code);
                // The device stopped the job itself; setting the flag without having written a
                // cancel makes Scan treat both cases alike.
                cancelWritten = true;
                m_ScannerState = StateC_Stop;
                m_nLastError = ScanLink_STATUS_CANCELLED;
            } else if (code == wire::kStatusDone) {
                DebugPrintA("Scan end  :receive ( %X %X %X %X)", reply[0], reply[1], reply[2], reply[3]);
                // Done before all bytes have arrived is an error, except after a cancel, where a
                // short page is expected.
                if (!complete && !cancelWritten) {
                    m_ScannerState = StateC_Stop;
                    m_nLastError = ScanLink_STATUS_INVALID_STATE;
                }
            }
            return;
        }
        DebugPrintA(" receive  error data %X ", reply[wire::kReplyKind]);
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        m_ScannerState = StateC_Stop;
        drain(buffer);
        return;
    }
}

void CTScanner_C::drain(uint8_t* buffer)
{
    // Written directly, because SimpleReq would take the next bytes of the stream for its status
    // reply, and the reply boundaries are lost at this point.
    const auto cmd = wire::command(wire::kCmdCancel);
    int32_t moved = 0;
    m_stream->Write(cmd.data(), wire::kCommandSize, &moved);
    m_stream->SetTimeout(kDrainTimeoutS);
    for (;;) {
        int32_t got = 0;
        if (m_stream->Read(buffer, static_cast<int32_t>(kReceiveBuffer), &got) != 0 || got <= 0) break;
    }
}

void CTScanner_C::DataAdj_C(bool nextPage)
{
    if (nextPage) {
        // The reader takes the previous page out of the delivered ring before this page goes in.
        while (m_DataPoolToTwain.m_nOut < m_DataPoolToTwain.m_allDataSize) {
            if (stopped()) return;
            Sleep(100);
        }
        m_DataPoolToTwain.ResetPool();
    }
    // Counted only after the reset, so that the reader is not told of a page while the old one's
    // counters are still in the ring.
    ++m_pagesReady;
    const uint32_t lineIn = static_cast<uint32_t>(m_iLineBytesIn), lineOut = static_cast<uint32_t>(m_iLineBytesOut);
    const uint32_t total = m_InTotalSize;
    // Also protects the divisions by lineIn below.
    if (lineIn == 0 || total == 0) return;
    std::vector<uint8_t> block;
    try {
        block.resize(size_t(kBlockLines) * lineIn);
    } catch (const std::bad_alloc&) {
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        m_ScannerState = StateC_Stop;
        return;
    }
    const bool rgb = colour();
    const int32_t bits = rgb ? 24 : 8;
    for (uint32_t processed = 0; processed < total;) {
        // The last block may be shorter: a page of 1000 lines gives 15 blocks of 64 and one of 40.
        const uint32_t chunk = std::min(kBlockLines * lineIn, total - processed);
        for (int32_t r; (r = m_DataPoolFormMFP.WaitForDateLen(chunk)) != 0;)
            if (stopped() || r == ScanLink_STATUS_EOF) {
                DebugPrintA("Scan: While put data to data pool an error occur, state(%d),m_nLastError:(%d)  2",
                            m_ScannerState.load(), static_cast<int>(m_nLastError.load()));
                return;
            }
        m_DataPoolFormMFP.Get(block.data(), chunk, nullptr);
        const int32_t firstRow = static_cast<int32_t>(processed / lineIn);
        processed += chunk;
        // The device page is longer than the window (whole 32-line groups, at least 96): lines past
        // the window's end are not delivered.
        const int32_t rows = std::min<int32_t>(static_cast<int32_t>(chunk / lineIn), m_outLenght - firstRow);
        // Goes on instead of leaving the loop: the surplus lines must still be taken out of the
        // raw ring, or the scan thread could wait for room in vain.
        if (rows <= 0) continue;
        // Cuts the right edge by closing up the rows in place. Row 0 already lies correctly;
        // source and target can overlap, hence memmove, and ascending order never overwrites a row
        // still to be moved.
        if (lineOut < lineIn)
            for (int32_t r = 1; r < rows; ++r) std::memmove(&block[size_t(r) * lineOut], &block[size_t(r) * lineIn], lineOut);
        // Exchanges the first and third byte of each pixel. It comes after the crop because it
        // steps through the rows by lineOut.
        if (rgb)
            for (int32_t r = 0; r < rows; ++r) {
                uint8_t* line = &block[size_t(r) * lineOut];
                for (uint32_t k = 0; k < m_outWidth; ++k) std::swap(line[3 * k], line[3 * k + 2]);
            }
        if (stopped()) return;
        ST_IMG img{rows, static_cast<int32_t>(lineOut), static_cast<int32_t>(m_outWidth), bits, firstRow, m_nResX};
        if (m_sharpLen.left || m_sharpLen.right || m_sharpLen.top || m_sharpLen.bottom)
            ImgSharp(img, block.data(), m_sharpLen, firstRow, m_outLenght);
        uint32_t bytes = static_cast<uint32_t>(rows) * lineOut;
        // Colour mode 3 is delivered without this adjustment. In mode 0 the byte count is taken
        // from img.iLineBytes after the call, since lineOut need not be the adjusted line length.
        if (m_nColor != 3) {
            Adjust_InLLD(m_adjust, m_nColor, &img, block.data(), m_adjustParam);
            if (m_nColor == 0) bytes = static_cast<uint32_t>(rows) * static_cast<uint32_t>(img.iLineBytes);
        }
        while (m_DataPoolToTwain.WaitForFreeLen(bytes) != 0)
            if (stopped()) {
                DebugPrintA("Scan: While put data to data pool an error occur, state(%d),m_nLastError:(%d)",
                            m_ScannerState.load(), static_cast<int>(m_nLastError.load()));
                return;
            }
        if (m_DataPoolToTwain.Put(block.data(), bytes, nullptr) != bytes) DebugPrintA("\nScan: Put data to buffer error!");
    }
}
