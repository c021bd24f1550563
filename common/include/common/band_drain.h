// Draining the renderer's band-block ring to the printer and offering pages and the job end to
// the renderer: the one copy shared by the graphics driver's job pipeline and the render_play tool.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/types.h"
#include "render/exports.h"
#include "render/meta_records.h"

namespace pipeline {

// The four exports the driver binds by name.
struct RendererBinding {
    render::OpenJobFn openJob = nullptr;
    render::ReceiveMetaDataFn receiveMetaData = nullptr;
    render::FreeMemBlockFn freeMemBlock = nullptr;
    render::CloseJobFn closeJob = nullptr;
};

// Writes one piece of stream bytes; returns the count actually delivered.
using StreamWriter = std::function<uint32_t(const uint8_t* bytes, uint32_t length)>;

inline constexpr uint32_t kWritePiece = 4096;
inline constexpr int kWholePageOffers = 18;

// Told each block's size before the block is written.
using BlockNote = std::function<void(uint32_t size)>;

class BandDrain {
public:
    BandDrain(meta::BANDBlockData& table, StreamWriter writer, int position = 0)
        : table_(table), writer_(std::move(writer)), pos_(position) {}

    // Writes every ready block from the drain position in slot order, marks each written (bit 31).
    // A piece not delivered whole means the printer went away: the rest of that block is dropped and
    // later blocks are only marked written (so the renderer can free them and finish); failed() tells.
    // Returns the number of blocks passed.
    int drain();
    void onBlock(BlockNote note) { note_ = std::move(note); }

    bool failed() const { return failed_; }
    int position() const { return pos_; }
    uint64_t bytesWritten() const { return bytes_; }
    int blocksWritten() const { return blocks_; }

private:
    meta::BANDBlockData& table_;
    StreamWriter writer_;
    BlockNote note_;
    int pos_ = 0;
    bool failed_ = false;
    uint64_t bytes_ = 0;
    int blocks_ = 0;
};

// Counts of what a page's delivery took.
struct OfferResult {
    bool accepted = false;
    int refusals = 0;
};

// Offers a whole page message; on refusal drains, frees and offers again, up to 18 calls in all.
OfferResult offerWholePage(const RendererBinding& r, HANDLE job, BandDrain& drain, std::span<const uint8_t> page);

// Offers a page in pieces (head, then each block piece). A refused piece means the renderer gave
// up the page: drain, free, and offer the page again from its head (bounded like a whole page).
OfferResult offerPagePieces(const RendererBinding& r, HANDLE job, BandDrain& drain,
                            std::span<const std::span<const uint8_t>> pieces);

// Offers "GDIJ" until the renderer answers 1, draining and freeing after every refusal; gives up
// after limit + 2 refusals. Returns the refusals.
OfferResult offerJobEnd(const RendererBinding& r, HANDLE job, BandDrain& drain, int64_t limit);

}  // namespace pipeline
