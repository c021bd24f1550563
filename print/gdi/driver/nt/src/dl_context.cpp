// The block append rule and the release of a sheet's blocks and command chunks.
#include "dl_context.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "memory/global_memory.h"
#include "pdev.h"

namespace driver {
namespace {

// A busy page writes hundreds of thousands of records past the first buffer, a few hundred bytes each:
// pieces get room for the records after them, so the page chains a few dozen pieces instead of one
// allocation per record.
inline constexpr DWORD kPieceRoom = 0x40000;

// Room for `length` bytes at the end of the block's last piece, chaining a new piece when it is full;
// nullptr when that piece cannot be allocated.
BYTE* appendToLastPiece(DLCMF_BLOCK& block, DWORD length)
{
    DLCMF_PIECE* tail = block.pTail;
    if (!tail || uint64_t{tail->dwSize} + length > tail->dwCapacity) {
        const DWORD room = std::max(length, kPieceRoom);
        if (!DLCMF_AppendPiece(block, room))
            return nullptr;
        tail = block.pTail;
        tail->dwCapacity = room;
        tail->dwSize = 0;
        block.dwChained -= room;
    }
    BYTE* at = tail->pData + tail->dwSize;
    tail->dwSize += length;
    block.dwChained += length;
    return at;
}

}  // namespace

int DLCMF_WriteBlock(DLCMF_BLOCK& block, const void* bytes, DWORD length)
{
    if (!length)
        return 1;
    BYTE* data = DLCMF_ReserveBlock(block, length);
    if (!data)
        return 0;
    std::memcpy(data, bytes, length);
    return 1;
}

BYTE* DLCMF_ReserveBlock(DLCMF_BLOCK& block, DWORD length)
{
    if (!block.pHead && block.pFirst && block.dwUsed + length < block.dwCapacity) {
        BYTE* at = block.pFirst + block.dwUsed;
        block.dwUsed += length;
        return at;
    }
    return appendToLastPiece(block, length);
}

namespace {

// Sheets of images need the same large pieces page after page. The large pieces of a released sheet
// are kept for the job's next sheet, so that its rows go into memory the process already holds rather
// than into fresh pages the system must find and clear first, which costs more than the copy itself.
// Small pieces come cheaply from the heap and are not kept.
inline constexpr DWORD kSpareMinimum = 64 * 1024;
inline constexpr size_t kSpareLimit = size_t{256} << 20;    // per block

struct Spare {
    BYTE* data;
    SIZE_T capacity;
};

struct SparePieces {
    std::mutex lock;
    std::unordered_map<const DLCMF_BLOCK*, std::vector<Spare>> byBlock;    // blocks live as long as their job
};

SparePieces& spares()
{
    static SparePieces pieces;
    return pieces;
}

// The smallest spare of the block that holds length bytes without wasting more than as much again.
BYTE* takeSpare(const DLCMF_BLOCK& block, DWORD length)
{
    if (length < kSpareMinimum)
        return nullptr;
    auto& all = spares();
    std::lock_guard guard(all.lock);
    auto it = all.byBlock.find(&block);
    if (it == all.byBlock.end())
        return nullptr;
    std::vector<Spare>& list = it->second;
    auto best = list.end();
    for (auto s = list.begin(); s != list.end(); ++s)
        if (s->capacity >= length && s->capacity / 2 <= length && (best == list.end() || s->capacity < best->capacity))
            best = s;
    if (best == list.end())
        return nullptr;
    BYTE* data = best->data;
    *best = list.back();
    list.pop_back();
    return data;
}

void keepOrFree(const DLCMF_BLOCK& block, BYTE* data)
{
    const SIZE_T capacity = GlobalSize(data);
    if (capacity >= kSpareMinimum) {
        auto& all = spares();
        std::lock_guard guard(all.lock);
        std::vector<Spare>& list = all.byBlock[&block];
        SIZE_T held = 0;
        for (const Spare& s : list)
            held += s.capacity;
        if (held + capacity <= kSpareLimit) {
            list.push_back({data, capacity});
            return;
        }
    }
    GlobalFree(data);
}

}  // namespace

BYTE* DLCMF_AppendPiece(DLCMF_BLOCK& block, DWORD length)
{
    auto* piece = static_cast<DLCMF_PIECE*>(GlobalAlloc(GPTR, sizeof(DLCMF_PIECE)));
    if (!piece)
        return nullptr;
    // A page of bitmap rows is hundreds of megabytes at 600 dpi: clearing what the caller overwrites at
    // once would cost as much as the copy itself.
    piece->pData = takeSpare(block, length);
    if (!piece->pData)
        piece->pData = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, length ? length : 1));
    if (!piece->pData) {
        GlobalFree(piece);
        return nullptr;
    }
    piece->dwSize = length;
    if (block.pTail)
        block.pTail->pNext = piece;
    else
        block.pHead = piece;
    block.pTail = piece;
    block.dwChained += length;
    return piece->pData;
}

int DLCMF_WriteMetaBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length)
{
    return ctx ? DLCMF_WriteBlock(ctx->block(DlBlock::MetaCommand), bytes, length) : 0;
}
int DLCMF_WriteColorRopBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length)
{
    return ctx ? DLCMF_WriteBlock(ctx->block(DlBlock::ColorRop), bytes, length) : 0;
}
int DLCMF_WriteBitBltBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length)
{
    return ctx ? DLCMF_WriteBlock(ctx->block(DlBlock::BitBlt), bytes, length) : 0;
}
int DLCMF_WriteGraphBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length)
{
    return ctx ? DLCMF_WriteBlock(ctx->block(DlBlock::Graph), bytes, length) : 0;
}
int DLCMF_WriteFontBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length)
{
    return ctx ? DLCMF_WriteBlock(ctx->block(DlBlock::Font), bytes, length) : 0;
}

void DLCMF_FreeBandChunks(DLCMF_BAND& band)
{
    for (DLCMF_CMDCHUNK* chunk = band.pFirstChunk; chunk;) {
        DLCMF_CMDCHUNK* next = chunk->pNext;
        GlobalFree(chunk);
        chunk = next;
    }
    band.pFirstChunk = band.pLastChunk = nullptr;
}

void DLCMF_FreePageBlocks(DLCMF_CONTEXT* ctx, bool dropCommands)
{
    if (!ctx)
        return;
    for (DLCMF_BLOCK& block : ctx->Blocks) {
        for (DLCMF_PIECE* piece = block.pHead; piece;) {
            DLCMF_PIECE* next = piece->pNext;
            keepOrFree(block, piece->pData);
            GlobalFree(piece);
            piece = next;
        }
        if (block.pFirst)
            GlobalFree(block.pFirst);
        block = DLCMF_BLOCK{};
    }
    if (dropCommands && ctx->Bands)
        for (int b = 0; b <= ctx->wBandCount; ++b)
            DLCMF_FreeBandChunks(ctx->Bands[b]);
}

void DLCMF_ReleaseSpares(DLCMF_CONTEXT* ctx)
{
    if (!ctx)
        return;
    auto& all = spares();
    std::lock_guard guard(all.lock);
    for (const DLCMF_BLOCK& block : ctx->Blocks) {
        auto it = all.byBlock.find(&block);
        if (it == all.byBlock.end())
            continue;
        for (const Spare& s : it->second)
            GlobalFree(s.data);
        all.byBlock.erase(it);
    }
}

DLCMF_CONTEXT* displayList(const PDEV* pdev) { return pdev ? pdev->pDisplayList : nullptr; }

namespace {

// Device instances of one process may print on several threads at once.
struct OpenContexts {
    std::mutex lock;
    std::unordered_map<uintptr_t, PDEV*> holders;
};

OpenContexts& openContexts()
{
    static OpenContexts contexts;
    return contexts;
}

}  // namespace

void registerDisplayList(DLCMF_CONTEXT* ctx, PDEV* holder)
{
    auto& open = openContexts();
    std::lock_guard guard(open.lock);
    open.holders[reinterpret_cast<uintptr_t>(ctx)] = holder;
}

void unregisterDisplayList(DLCMF_CONTEXT* ctx)
{
    auto& open = openContexts();
    std::lock_guard guard(open.lock);
    open.holders.erase(reinterpret_cast<uintptr_t>(ctx));
}

bool adoptDisplayList(PDEV* pdev, uint64_t reference)
{
    const auto current = reinterpret_cast<uintptr_t>(pdev->pDisplayList);
    if (reference == current)
        return true;
    if (current || reference == 0)
        return false;
    auto& open = openContexts();
    std::lock_guard guard(open.lock);
    auto it = open.holders.find(static_cast<uintptr_t>(reference));
    if (it == open.holders.end())
        return false;
    PDEV* previous = it->second;
    if (previous && reinterpret_cast<uintptr_t>(previous->pDisplayList) == reference)
        previous->pDisplayList = nullptr;
    it->second = pdev;
    pdev->pDisplayList = reinterpret_cast<DLCMF_CONTEXT*>(it->first);
    return true;
}

}  // namespace driver
