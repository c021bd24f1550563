// The display-list context of a job (DLCMF_CONTEXT): the five data blocks of the open sheet with their
// chained pieces, the per-band command chunks and costs, and the one append rule all blocks share.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "render/meta_records.h"

namespace driver {

struct PDEV;

// Data beyond a block's first buffer. A piece of bitmap rows is allocated with exactly its size; a
// piece of written records has room for the records after it (dwCapacity; 0 when it has none).
struct DLCMF_PIECE {
    BYTE* pData;
    DWORD dwSize;
    DLCMF_PIECE* pNext;
    DWORD dwCapacity;
};

// One data block: the used bytes of the first buffer, then the pieces in chain order.
struct DLCMF_BLOCK {
    DLCMF_PIECE* pHead;
    DLCMF_PIECE* pTail;
    DWORD dwChained;    // bytes held in pieces
    BYTE* pFirst;
    DWORD dwCapacity;
    DWORD dwUsed;
};

// The blocks in the context's (and the page information's) order; the page message sends them in
// stream order (meta::Block).
enum class DlBlock : int { MetaCommand = 0, ColorRop = 1, BitBlt = 2, Graph = 3, Font = 4 };
inline constexpr int kDlBlockCount = 5;

// First-buffer sizes allocated at every sheet start, in DlBlock order; a normal page needs no pieces.
inline constexpr DWORD kFirstBufferSize[kDlBlockCount] = {102400, 102400, 0x2000000, 0x40000, 0x40000};

// A band's commands in chunks of 1,280, so that recording never moves earlier commands.
inline constexpr int kChunkCommands = 1280;
struct DLCMF_CMDCHUNK {
    DLCMF_CMDCHUNK* pNext;
    WORD wCount;
    BYTE reserved[8];
    BYTE Commands[kChunkCommands][meta::kCommandSize];
};

struct DLCMF_BAND {
    DWORD dwBytes;          // 8 per command plus the data bytes charged to the band
    DWORD dwCost;
    DWORD dwLastColor;      // operand of the band's current colour command; 0xFFFFFFFF at sheet start
    BYTE byLastRop;
    BYTE byLastBk;
    DLCMF_CMDCHUNK* pFirstChunk;
    DLCMF_CMDCHUNK* pLastChunk;
};

inline constexpr int kMaxDlBands = static_cast<int>(meta::kMaxBands);

struct DLCMF_CONTEXT {
    DWORD dwSize;           // the allocation size
    HANDLE hPrinter;        // the job's spooler handle, handed to the pipeline
    BYTE reserved1[8];      // carried over at a reset
    BYTE byFirstRop;        // the page's first colour command
    BYTE byFirstBk;
    DWORD dwFirstColor;
    INT dwPageCmdCount;     // commands recorded on the page so far (white-area rule)
    LONG lXorRun;           // XOR fill run counter and step (marked fills between XOR fills)
    LONG lXorStep;
    DWORD dwPageStarted;    // 1 from the sheet start; not read
    DLCMF_BLOCK Blocks[kDlBlockCount];
    DWORD dwSentFlags;      // bit 0: the pipeline wrote the job record itself
    BYTE byBandDest[kMaxDlBands];  // per band: the destination is read
    BYTE JobInfo[meta::kJobInfoSize];
    WORD wBandCount;
    BYTE reserved2[20];     // carried over at a reset
    DLCMF_BAND* Bands;      // wBandCount records and one spare, in the same allocation

    DLCMF_BLOCK& block(DlBlock b) { return Blocks[static_cast<int>(b)]; }
    const DLCMF_BLOCK& block(DlBlock b) const { return Blocks[static_cast<int>(b)]; }
};

// The offset at which the next bytes appended to the block land (tag included): used plus chained,
// which is also the block's length so far.
inline DWORD blockOffset(const DLCMF_BLOCK& block) { return block.dwUsed + block.dwChained; }

// Appends bytes to a block: into the first buffer while the block has no pieces and they fit with room
// to spare, else into the last piece or a new one (so offsets stay in stream order). 1, or 0 when a
// piece cannot be allocated (the bytes are lost).
int DLCMF_WriteBlock(DLCMF_BLOCK& block, const void* bytes, DWORD length);
int DLCMF_WriteMetaBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length);
int DLCMF_WriteColorRopBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length);
int DLCMF_WriteBitBltBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length);
int DLCMF_WriteGraphBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length);
int DLCMF_WriteFontBlock(DLCMF_CONTEXT* ctx, const void* bytes, DWORD length);

// Appends a new piece of `length` bytes for the caller to fill completely (bitmap rows gathered in
// place): its bytes are not cleared first. Its data, or nullptr when it cannot be allocated.
BYTE* DLCMF_AppendPiece(DLCMF_BLOCK& block, DWORD length);
// Where the next `length` bytes of a block go, by the append rule of DLCMF_WriteBlock: the first
// buffer while it has room and nothing is chained, else the last piece or a new one. The caller fills
// all of them.
// nullptr when a piece cannot be allocated.
BYTE* DLCMF_ReserveBlock(DLCMF_BLOCK& block, DWORD length);

// Releases the sheet's five first buffers and every piece and empties the block records; with
// `dropCommands` (a sheet dropped before its end) the bands' command chunks too.
void DLCMF_FreePageBlocks(DLCMF_CONTEXT* ctx, bool dropCommands = false);

// Releases the large pieces kept from the job's released sheets for its next ones (at the job's end).
void DLCMF_ReleaseSpares(DLCMF_CONTEXT* ctx);

// Releases a band's command chunks and clears its chunk references.
void DLCMF_FreeBandChunks(DLCMF_BAND& band);

// The context of the device instance's job, or nullptr.
DLCMF_CONTEXT* displayList(const PDEV* pdev);

// The contexts open in this process and the device instance holding each: a reference that comes back
// from outside (escape SETJOBQWORD) is only ever used when it names one of them.
void registerDisplayList(DLCMF_CONTEXT* ctx, PDEV* holder);
void unregisterDisplayList(DLCMF_CONTEXT* ctx);
// Makes the instance hold the context named by `reference`, taking it from its previous holder. False
// (nothing changed) when the reference names no open context, or the instance holds another job.
bool adoptDisplayList(PDEV* pdev, uint64_t reference);

}  // namespace driver
