// Draining the band-block ring and offering pages and the job end to the renderer.
#include "common/band_drain.h"

namespace pipeline {

// The position outlives the call, so the next drain resumes at the slot where this one stopped. A
// slot still marked written also ends the loop, which keeps a full ring from being sent twice.
int BandDrain::drain()
{
    int written = 0;
    for (;;) {
        meta::BandBlock& entry = table_.BANDBlockData[pos_];
        // Acquire ordering keeps the reads of dwSize and pData below from moving ahead of the flag
        // that announces them.
        uint32_t flag = entry.dwFlag.load(std::memory_order_acquire);
        if ((flag & 0xFF) == 0 || (flag & meta::BLOCK_WRITTEN)) return written;
        if (note_) note_(entry.dwSize);
        // A block of 10000 bytes goes out as 4096, 4096 and 1808. Once failed_ is set the loop
        // body is skipped for this and all later blocks.
        for (uint32_t done = 0; !failed_ && done < entry.dwSize;) {
            uint32_t piece = std::min(kWritePiece, entry.dwSize - done);
            uint32_t delivered = writer_(entry.pData + done, piece);
            // Counted before the check, so the bytes of a partly delivered piece are included.
            bytes_ += delivered;
            if (delivered != piece) failed_ = true;
            done += piece;
        }
        // Must follow the last read of pData, since the mark lets the renderer free the block. The
        // OR leaves the ready value in the low byte intact.
        entry.dwFlag.fetch_or(meta::BLOCK_WRITTEN, std::memory_order_acq_rel);
        ++written;
        ++blocks_;
        pos_ = pos_ + 1 >= meta::kBandSlots ? 0 : pos_ + 1;
    }
}

namespace {

// Draining comes first because it sets the marks that let blocks be freed; the other order would
// leave them until the next round.
void drainAndFree(const RendererBinding& r, HANDLE job, BandDrain& drain)
{
    drain.drain();
    r.freeMemBlock(job);
}

}  // namespace

OfferResult offerWholePage(const RendererBinding& r, HANDLE job, BandDrain& drain, std::span<const uint8_t> page)
{
    OfferResult result;
    for (int call = 0; call < kWholePageOffers; ++call) {
        result.accepted = r.receiveMetaData(job, page.data(), static_cast<uint32_t>(page.size())) != 0;
        drainAndFree(r, job, drain);
        if (result.accepted) return result;
        ++result.refusals;
    }
    return result;
}

// Draining waits until the attempt ends, not between pieces. An empty list counts as accepted
// without any offer.
OfferResult offerPagePieces(const RendererBinding& r, HANDLE job, BandDrain& drain,
                            std::span<const std::span<const uint8_t>> pieces)
{
    OfferResult result;
    for (int attempt = 0; attempt < kWholePageOffers; ++attempt) {
        bool refused = false;
        for (auto piece : pieces) {
            if (!r.receiveMetaData(job, piece.data(), static_cast<uint32_t>(piece.size()))) {
                refused = true;
                break;
            }
        }
        drainAndFree(r, job, drain);
        if (!refused) {
            result.accepted = true;
            return result;
        }
        ++result.refusals;
    }
    return result;
}

OfferResult offerJobEnd(const RendererBinding& r, HANDLE job, BandDrain& drain, int64_t limit)
{
    static constexpr uint8_t kJobEnd[4] = {'G', 'D', 'I', 'J'};
    OfferResult result;
    for (;;) {
        result.accepted = r.receiveMetaData(job, kJobEnd, sizeof kJobEnd) != 0;
        if (result.accepted) break;
        ++result.refusals;
        drainAndFree(r, job, drain);
        // With limit 0 the second refusal ends the loop; accepted then stays false.
        if (result.refusals >= limit + 2) break;
    }
    // Needed after acceptance, when the loop has left without draining, to pass on blocks that are
    // ready by then.
    drainAndFree(r, job, drain);
    return result;
}

}  // namespace pipeline
