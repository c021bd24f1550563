// Band-block output: slots, allocation, filling, completion, release and software collation.
#include "band_blocks.h"

#include <cstring>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "platform_calls.h"
#include "diagnostics.h"
#include "placement.h"
#include "sorter_dc.h"

namespace render {
namespace {

// The slots form a ring: every position is reduced to 0..kSlots-1, and stepping past kSlots-1
// returns to 0.
constexpr uint32_t kSlots = meta::kBandSlots;

// Subtracts kSlots at most once, so the result is a valid index only for arguments below 2 *
// kSlots. CurrentSlot relies on that when it adds a sequence entry to the page's start position.
uint32_t wrap(uint32_t slot) { return slot >= kSlots ? slot - kSlots : slot; }

meta::BandBlock& slotAt(SorterDC& dc, uint32_t slot) { return dc.pShareMemBlk->BANDBlockData[slot]; }

// A whole record of the collate file read back: kind, count and bytes.
struct CollateRecord {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};

// Reading at the end of a file succeeds with fewer bytes than asked for, so the count is compared
// too and a short read counts as failure.
bool readExact(HANDLE file, void* into, DWORD size)
{
    DWORD got = 0;
    return ReadFile(file, into, size, &got, nullptr) && got == size;
}

}  // namespace

// Derives the slot from the current state instead of storing it. AllocateShareMEM, FillOutData and
// FillShareMemBlock each call it, so dwHeaderChk, the band number and the fill position must stay
// unchanged between them, or they would work on different slots.
uint32_t CurrentSlot(const SorterDC& dc)
{
    // Only the low 16 bits serve as the position. Relaxed order is enough because the hand-over of
    // block contents is ordered by each slot's dwFlag, not by this counter.
    uint32_t fill = dc.pShareMemBlk->dwFillPos.load(std::memory_order_relaxed) & 0xFFFF;
    switch (dc.dwHeaderChk) {
    case kKindJobHeader:
        return wrap(fill % kSlots);
    case kKindPageHeader:
        return wrap(dc.dwStartPosition);
    default:
        // Bands of an unrotated poster page that is not blank go out in plain fill order, without
        // the sequence table.
        if (!dc.bBlankPage && isPoster(dc) && !dc.wRotatePage) return wrap(fill % kSlots);
        // Other bands are placed relative to the page's start slot. The table is read at band
        // number plus one, so band 0 uses lpbSequence[1]. With a start position of kSlots - 1 and
        // an entry of 3, the sum kSlots + 2 wraps to slot 2.
        return wrap(dc.dwStartPosition + dc.lpbSequence[dc.wCurBandNo + 1u]);
    }
}

// Returns a zeroed, locked block, or null with *handle left untouched. The lock is kept for the
// block's whole life because callers store the pointer beside the handle; FreeGlobal undoes it.
uint8_t* AllocGlobal(uint32_t size, HGLOBAL* handle)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    // A moveable block is the second choice when no fixed one can be had. GlobalLock works on both
    // kinds, so the caller need not know which it got.
    if (!h) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    *handle = h;
    return p;
}

void FreeGlobal(HGLOBAL handle)
{
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// Clears the handle and pointer together, so a second call on the same slot does nothing. The
// shared table entry (flag, size, pData) is not touched; a caller that retires the slot must reset
// it as well, as FreeMemBlocks does.
void ReleaseSlotBlock(SorterDC& dc, uint32_t slot)
{
    if (dc.blockHandle[slot]) FreeGlobal(dc.blockHandle[slot]);
    dc.blockHandle[slot] = nullptr;
    dc.blockData[slot] = nullptr;
}

// Prepares the current slot for a new block and resets the fill count; FillOutData then appends to
// it and FillShareMemBlock publishes it. Returns 1 on success and 0 on failure, with the same
// result left in dwAllocOk.
int AllocateShareMEM(SorterDC& dc)
{
    uint32_t size = dc.dwBlockSize + dc.wBandWidth;  // slack for the page end in a page's last block
    uint32_t slot = CurrentSlot(dc);
    if (dc.dwHeaderChk == kKindPageHeader)
        DbgViewPrint(&dc, 0,
                     dc.bBlankPage ? "Rdr: AllocateShareMEM, blank page, dwHeaderChk == 2, dwStartPosition %d\n"
                                   : "Rdr: AllocateShareMEM, dwHeaderChk == 2, dwStartPosition %d\n",
                     dc.dwStartPosition);
    DbgViewPrint(&dc, 0, "Rdr: current thread is  %d, and curBandNo is %d, and curFillBand is %d\n",
                 static_cast<int>(GetCurrentThreadId()), dc.wCurBandNo, static_cast<int>(slot));
    // The slot is freed only by this thread's own Sorter_FreeMemBlock, so waiting for it here could
    // never end: a busy slot fails the allocation at once and the page is refused.
    if (slotAt(dc, slot).dwFlag.load(std::memory_order_acquire) != 0) {
        DbgViewPrint(&dc, 0, "Rdr: AllocateShareMEM slot %d busy\n", static_cast<int>(slot));
        DbgLogFile(&dc, 0, "AllocateShareMEM: slot %d still in use", static_cast<int>(slot));
        dc.dwAllocOk = 0;
        return 0;
    }
    // A slot whose flag is 0 can still own a block: in file mode the job header is published with
    // kind 0. It is freed here, before its handle is overwritten, or the memory would leak.
    ReleaseSlotBlock(dc, slot);
    DbgViewPrint(&dc, 0, "Rdr: AllocateShareMEM bWriteBand %d, size %d\n", static_cast<int>(dc.dwHeaderChk),
                 static_cast<int>(size));
    // The writers fill a block from its start and the slot's size counts only what they wrote, which
    // is all any reader takes: the block needs no zeroing first. Zeroing it would be one more pass
    // over a megabyte and more per band, right before the copy that fills it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // GMEM_MOVEABLE yields a handle that must be locked to get an address. If the lock fails,
        // the handle is freed below before the second attempt.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* p = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
        if (p) {
            dc.blockHandle[slot] = h;
            dc.blockData[slot] = p;
            dc.dwCurFillSize = 0;
            dc.dwAllocOk = 1;
            DbgLogFile(&dc, 2, "Allocate Share Mem Success");
            DbgViewPrint(&dc, 0, "Rdr: AllocateShareMEM exit\n");
            return 1;
        }
        if (h) GlobalFree(h);
        if (attempt == 0) DbgViewPrint(&dc, 3, "Allocate Share Mem fail and try again\n");
    }
    dc.dwCurFillSize = 0;
    dc.dwAllocOk = 0;
    DbgViewPrint(&dc, 0, "Rdr: AllocateShareMEM exit. Allocate Share Mem Fail2\n");
    return 0;
}

// Appends bytes to the current block at dwCurFillSize. It either copies all of them and returns 1,
// or copies none, leaves the count as it was and returns 0. The pattern argument is only logged.
int FillOutData(SorterDC& dc, int pattern, const uint8_t* bytes, uint32_t length)
{
    DbgViewPrint(&dc, 0, "Rdr: FillOutData enter, dwPage %d\n\t\tPAGEMODE %d, pattern %d, len %d\n", dc.wCurPageNo,
                 static_cast<int>(dc.PageMode), pattern, static_cast<int>(length));
    if (dc.CaptureFile) CaptureStream(dc, bytes, length);
    DbgViewPrint(&dc, 3, "Rdr: FillOutData match BAND MODE ^^__^^\n");
    uint32_t slot = CurrentSlot(dc);
    uint8_t* block = dc.blockData[slot];
    // GlobalSize gives the real size of the allocation, which may be larger than the size
    // requested.
    uint32_t capacity = dc.blockHandle[slot] ? static_cast<uint32_t>(GlobalSize(dc.blockHandle[slot])) : 0;
    if (!block) {  // a block re-opened through the table (page end after a merge from a band thread)
        block = slotAt(dc, slot).pData;
        capacity = slotAt(dc, slot).dwSize + dc.wBandWidth;
    }
    DbgViewPrint(&dc, 0, "Rdr: FillOutData dwCurWrite is %d, dwCurFillSize is %d\n", static_cast<int>(slot),
                 static_cast<int>(dc.dwCurFillSize));
    // The writers ask for exact sizes; anything past the block is refused rather than written.
    if (!block || dc.dwCurFillSize > capacity || length > capacity - dc.dwCurFillSize) {
        DbgViewPrint(&dc, 0, "Rdr: FillOutData refused %d bytes past the block of slot %d\n",
                     static_cast<int>(length), static_cast<int>(slot));
        DbgLogFile(&dc, 0, "FillOutData: %d bytes would overrun slot %d", static_cast<int>(length),
                   static_cast<int>(slot));
        return 0;
    }
    // The test above compares the fill count with the capacity before subtracting, so the unsigned
    // difference cannot wrap. With capacity 1000 and 990 bytes filled, 10 more bytes fit and 11
    // are refused.
    std::memcpy(block + dc.dwCurFillSize, bytes, length);
    dc.dwCurFillSize += length;
    DbgViewPrint(&dc, 0, "Rdr: FillOutData after write %d, dwCurFillSize is %d\n", static_cast<int>(length),
                 static_cast<int>(dc.dwCurFillSize));
    DbgViewPrint(&dc, 0, "Rdr: FillOutData leave\n");
    DbgLogFile(&dc, 2, "FillOutData Final Success");
    return 1;
}

// Publishes the current block and then advances the fill position. Call it once per block, after
// the last FillOutData: where CurrentSlot follows the fill position, the advance already selects
// the next slot.
int FillShareMemBlock(SorterDC& dc)
{
    uint32_t slot = CurrentSlot(dc);
    meta::BandBlock& entry = slotAt(dc, slot);
    entry.dwSize = dc.dwCurFillSize;
    // Without a block of this renderer's own, pData keeps its earlier value, which is the block
    // FillOutData wrote to in that case.
    if (dc.blockData[slot]) entry.pData = dc.blockData[slot];
    uint32_t kind = dc.dwHeaderChk;
    if (kind == kKindJobHeader && dc.bFileMode) kind = 0;  // held back until the pages are replayed
    if (kind == kKindBand) {
        meta::DocStyle mode = duplexMode(dc);
        // In booklet mode the last band is marked only on an even page number; on an odd page it
        // stays an ordinary band.
        bool last = IsLastBand(dc) && (mode != meta::DocStyle::Booklet || (dc.wCurPageNo % 2) == 0);
        // The end mark of a poster tile overrides the result above, so a tile can end before
        // IsLastBand reports it.
        if (isPoster(dc) && dc.bTileEndMark) last = true;
        if (last) kind = kKindLastBand;
    }
    // The mark applies to one band only. Header blocks leave it set for the band that follows
    // them.
    if (kind == kKindBand || kind == kKindLastBand) dc.bTileEndMark = 0;
    // The flag goes last: the driver may write the slot as soon as it sees it.
    entry.dwFlag.store(kind, std::memory_order_release);
    // The position advances for every published block, including a job header held back with kind
    // 0, so such a header still uses up its slot.
    uint32_t fill = dc.pShareMemBlk->dwFillPos.load(std::memory_order_relaxed);
    dc.pShareMemBlk->dwFillPos.store(fill + 1 >= kSlots ? 0 : fill + 1, std::memory_order_relaxed);
    DbgLogFile(&dc, 0, "Fill Share Memory Block Success %d\n", static_cast<int>(slot));
    return 1;
}

// Tests whether the page starting at wCurPageStartBlkNo would find its slots empty. It reserves
// nothing and does not wait, whatever the log text says: it returns 0 at the first busy slot and
// leaves the retry to the caller.
int CheckPageBlocksFree(SorterDC& dc)
{
    DbgLogFile(&dc, 0, "Check Share Mem Block Begin, curent StartBlkNo = %d,\tpSorterDC->wCurPageStartBlkNo",
               dc.wCurPageStartBlkNo);
    uint32_t n = (isPoster(dc) && dc.wRotatePage) ? dc.wTileBands : dc.wBandsInPage;
    // A booklet sheet fed other than by the long edge needs the bands of two pages.
    if (isBooklet(dc) && !meta::JobInfo::wFeedLongEdge::read(dc.JobInfo.data())) n *= 2;
    // The bound is inclusive because the page header takes a slot besides the bands: 8 bands check
    // 9 slots, and doubled for a booklet they check 17.
    for (uint32_t i = 0; i <= n; ++i) {
        uint32_t slot = (dc.wCurPageStartBlkNo + i) % kSlots;
        if (slotAt(dc, slot).dwFlag.load(std::memory_order_acquire) != 0) {
            DbgLogFile(&dc, 2, "Check Share Mem Block Sleep, %d", static_cast<int>(slot));
            DbgLogFile(&dc, 0, "Check Share Mem Block Sleep, %d", static_cast<int>(slot));
            return 0;
        }
    }
    DbgLogFile(&dc, 0, "Check Share Mem Block End");
    return 1;
}

// Frees slots in ring order from dwCurrentFree and stops at the first one that cannot go yet, even
// if later ones are finished. While collating, a block must be both written and saved; a job
// header needs no save, since CollateCopySend accepts only page and band records. The loop ends
// even after a full round, because a freed slot has flag 0 and so lacks BLOCK_WRITTEN.
void FreeMemBlocks(SorterDC& dc)
{
    DbgViewPrint(&dc, 0, "Rdr: Sorter_FreeMemBlock Enter\n");
    DbgLogFile(&dc, 0, "Enter Free Memory\n");
    for (;;) {
        uint32_t slot = dc.dwCurrentFree;
        meta::BandBlock& entry = slotAt(dc, slot);
        uint32_t flag = entry.dwFlag.load(std::memory_order_acquire);
        DbgLogFile(&dc, 0, "Band Free : Sharememory dwFlag = 0x%x\n", flag);
        DbgLogFile(&dc, 0, "Band Free : dwCurrentFree Pos =  %d\n", static_cast<int>(slot));
        DbgLogFile(&dc, 0, "Band Free : pSorterDC->bCollateFlag =  %d\n", dc.bCollateFlag);
        if (!(flag & meta::BLOCK_WRITTEN)) {
            DbgLogFile(&dc, 0, "Return 002,PCM do not set data, 31bit is 0");
            return;
        }
        // A written block not yet saved for the later copies stays; the next pass, after the page's
        // save, frees it. Sleeping here could never end: only this thread saves.
        if (dc.bCollateFlag && !(flag & meta::BLOCK_SAVED) && (flag & 0xF) != kKindJobHeader) return;
        if (!dc.blockData[slot]) {
            DbgLogFile(&dc, 0, "Return 001, share memory is NULL");
            return;
        }
        // The block and its table fields are cleared before the flag. Flag 0 is what
        // AllocateShareMEM and CheckPageBlocksFree take as a free slot, so it must not appear
        // while the entry still describes the old block.
        ReleaseSlotBlock(dc, slot);
        entry.dwSize = 0;
        entry.pData = nullptr;
        entry.dwFlag.store(0, std::memory_order_release);
        DbgLogFile(&dc, 0, "Band Free : free %d =  \n", static_cast<int>(slot));
        dc.dwCurrentFree = slot + 1 >= kSlots ? 0 : slot + 1;
    }
}

// Removes a collate file that is still on disk. With no name set, or no such file, it does
// nothing.
void DeleteCollateRemnant(SorterDC& dc)
{
    if (dc.szCollateFile.empty()) return;
    bool exists = GetFileAttributesW(dc.szCollateFile.c_str()) != INVALID_FILE_ATTRIBUTES;
    DbgLogFile(&dc, 0, "SendJobHeader: check if job exist or not, hFile = 0x%x, err = %d", exists ? 1u : 0u,
               static_cast<int>(GetLastError()));
    if (!exists) return;
    DbgLogFile(&dc, 0, "SendJobHeader:file exist and execute delete, hFile = 0x%x", 1u);
    DeleteFileW(dc.szCollateFile.c_str());
    DbgLogFile(&dc, 0, "SendJobHeader: after set delete, hFile = 0x%x", 0u);
}

// Switches from replaying the pages to letting the printer repeat them, by writing the full copy
// count into the current page's settings record. Clearing bCollateFlag also lets FreeMemBlocks
// release blocks that were not saved.
void DropSoftwareCollation(SorterDC& dc)
{
    dc.bCollateFlag = 0;
    dc.bCollateCopy = 0;
    dc.bCollateDropped = 1;
    uint16_t copies = meta::JobInfo::wCopies::read(dc.JobInfo.data());
    // Record 18 of the current page is the first record of its page-header slot, still in the ring.
    meta::BandBlock& header = slotAt(dc, dc.dwStartPosition % kSlots);
    uint8_t* block = dc.blockData[dc.dwStartPosition % kSlots];
    // Patches only a block that is long enough for the 18-byte record and has its code, 0x12, at
    // offset 2. Anything else in the slot is left alone.
    if (block && header.dwSize >= pl::recordLength(pl::kPageSettings) && block[2] == pl::kPageSettings) {
        ps::put_le16(block + pl::rec18::wCopies, copies);
        // The copy count is covered by the checksum, so byte 17 is recomputed from bytes 0 to 16.
        // The rule shows in kRecord24: 0x0B + 0x04 + 0x18 = 0x27, and adding 0xD9 gives 0x100,
        // which is 0 modulo 256.
        block[17] = pl::checksum(block, 17);
    }
    DbgLogFile(&dc, 0, "Collation dropped: the printer makes %d copies", copies);
    SystemDebugger("Rdr: software collation dropped, collate file unavailable\n");
}

// Appends the blocks published since the last save to the collate file, from which CollateCopySend
// makes the later copies. Each saved slot gets BLOCK_SAVED, which FreeMemBlocks waits for while
// collating. If the file cannot be opened or written, collation is dropped.
void CollateCopySave(SorterDC& dc)
{
    DbgLogFile(&dc, 0, "CollateCopySave, Current page is %d", dc.wCurPageNo);
    HANDLE file = INVALID_HANDLE_VALUE;
    // An empty name means nothing has been saved yet, so a file is created; later pages reopen the
    // same one.
    if (dc.szCollateFile.empty()) {
        std::string temp = dc.bTempPath;
        DbgLogFile(&dc, 0, "CollateCopySave: TempPath name  = %s", temp.c_str());
        std::u16string folder = ps::to_utf16(temp);
        for (int attempt = 0; attempt < 5 && file == INVALID_HANDLE_VALUE; ++attempt) {
            WCHAR name[MAX_PATH] = {};
            // With 0 as its third argument, GetTempFileNameW picks a unique name and creates the
            // file, which is why it is opened with OPEN_EXISTING. A return of 0 is failure and
            // uses up one of the five attempts.
            if (!GetTempFileNameW(folder.c_str(), u"COL", 0, name)) continue;
            dc.szCollateFile = name;
            DbgLogFile(&dc, 0, "CollateCopySave: collate file name  = %s", ps::to_utf8(name).c_str());
            file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            DbgLogFile(&dc, 0, "CollateCopySave: CreateFile error code  = %d, hFile = 0x%x",
                       static_cast<int>(GetLastError()), static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
        }
        if (file == INVALID_HANDLE_VALUE) DbgLogFile(&dc, 0, "CollateCopySave: create collate file error ,try 5 times, break\n");
    } else {
        DbgLogFile(&dc, 0, "CollateCopySave, not 1st page");
        file = CreateFileW(dc.szCollateFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        DbgLogFile(&dc, 0, "CollateCopySave, Open file fail!!!!!!!!");
        DbgLogFile(&dc, 0, "INVALID_HANDLE_VALUE CollateCopySave: CreateFile error code  = %d",
                   static_cast<int>(GetLastError()));
        DropSoftwareCollation(dc);
        return;
    }
    // The file is reopened for each save, so the position must be moved to the end or the earlier
    // pages would be overwritten.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DbgLogFile(&dc, 0, "Sorter: CollateCopySave,SorterDC->bCollateFlag = %d", dc.bCollateFlag);
    bool ok = true;
    // Walks the ring until it meets an empty slot or one already saved, and remembers that slot as
    // the start of the next save. The second test also ends the walk after a full round.
    for (uint32_t slot = dc.dwCollateSavePos;; slot = slot + 1 >= kSlots ? 0 : slot + 1) {
        meta::BandBlock& entry = slotAt(dc, slot);
        uint32_t flag = entry.dwFlag.load(std::memory_order_acquire);
        if (flag == 0 || (flag & meta::BLOCK_SAVED)) {
            dc.dwCollateSavePos = slot;
            break;
        }
        // Each record starts with 8 bytes, the kind and the byte count, both little-endian 32-bit.
        // The mask drops the state bits, because the replay compares the kind exactly. An 18-byte
        // page header thus stores its count as 12 00 00 00 in hex.
        uint8_t head[8];
        ps::put_le32(head, flag & 0xF);
        ps::put_le32(head + 4, entry.dwSize);
        DWORD written = 0;
        // A write that stores fewer bytes than asked for, as on a full disk, counts as failure
        // too.
        ok = WriteFile(file, head, 8, &written, nullptr) && written == 8;
        const uint8_t* data = dc.blockData[slot] ? dc.blockData[slot] : entry.pData;
        ok = ok && WriteFile(file, data, entry.dwSize, &written, nullptr) && written == entry.dwSize;
        if (!ok) break;
        // The bit is added atomically, because BLOCK_WRITTEN may have been set since the flag was
        // loaded; storing the old value plus the new bit could erase it.
        entry.dwFlag.fetch_or(meta::BLOCK_SAVED, std::memory_order_acq_rel);
        DbgLogFile(&dc, 0, "Sorter: dwTemp = %d,pSorterDC->pShareMemBlk->BANDBlockData[dwTemp].dwFlag =0x%x",
                   static_cast<int>(slot), entry.dwFlag.load());
    }
    CloseHandle(file);
    if (!ok) DropSoftwareCollation(dc);
}

// Replays at most one page of the collate file per call. Returns 0 when it should be called again
// and 1 when nothing more will be sent. dwCollateReadPos carries the place in the file from call
// to call, since the file is closed each time.
int CollateCopySend(SorterDC& dc)
{
    dc.bCollateCopyProcessFlag = 1;
    dc.bCollateFlag = 0;
    auto* table = dc.pShareMemBlk;
    // The replayed page starts at the fill position, and CheckPageBlocksFree counts its slots from
    // here.
    dc.wCurPageStartBlkNo = static_cast<uint16_t>(table->dwFillPos.load() & 0xFFFF);
    uint16_t copies = meta::JobInfo::wCopies::read(dc.JobInfo.data());
    if (!dc.szCollateFile.empty()) {
        DbgLogFile(&dc, 0, "CollateCopySend- ,TmpName = %s", ps::to_utf8(dc.szCollateFile).c_str());
        HANDLE file = CreateFileW(dc.szCollateFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DbgLogFile(&dc, 0, "CollateCopySend: collate file lost, error %d", static_cast<int>(GetLastError()));
            return 1;  // nothing more can be re-sent
        }
        DWORD fileSize = GetFileSize(file, nullptr);
        SetFilePointer(file, static_cast<LONG>(dc.dwCollateReadPos), nullptr, FILE_BEGIN);
        // The kind of the next record: 0 at the end of the file, kBadKind for one the file cannot hold.
        constexpr uint32_t kBadKind = 0xFFFFFFFF;
        // A failed read is treated like the end of the file, while a fragment of 1 to 3 bytes is a
        // bad kind. Reading the kind does not move dwCollateReadPos, so a page header seen here is
        // read again by the next call.
        auto nextKind = [&] {
            uint8_t word[4];
            DWORD got = 0;
            if (!ReadFile(file, word, 4, &got, nullptr) || got == 0) return 0u;
            uint32_t k = got == 4 ? ps::le32(word) : kBadKind;
            return (k == kKindPageHeader || k == kKindBand || k == kKindLastBand) ? k : kBadKind;
        };
        uint32_t kind = nextKind();
        bool first = true;
        // The first record must be a page header and the following ones bands, so the next page
        // header ends the loop. A bad kind enters the loop only to reach the cleanup inside.
        while (kind == kBadKind || (first ? kind == kKindPageHeader : (kind == kKindBand || kind == kKindLastBand))) {
            uint32_t recordStart = dc.dwCollateReadPos;
            uint8_t countBytes[4];
            if (kind != kBadKind && !readExact(file, countBytes, 4)) kind = kBadKind;
            // The count must fit in what follows the 8-byte record head. In a 100-byte file with a
            // record at 60, 100 - 68 leaves 32, so a count of 33 is refused. The min keeps the
            // unsigned subtraction from wrapping when the head itself passes the end. This comes
            // before the buffer is sized from the count.
            uint32_t count = kind != kBadKind ? ps::le32(countBytes) : 0;
            // Every record is checked against the file before any of it is sent.
            if (kind == kBadKind || count > fileSize - std::min<DWORD>(fileSize, recordStart + 8)) {
                DbgLogFile(&dc, 0, "CollateCopySend: bad record at %d, re-send ended", static_cast<int>(recordStart));
                CloseHandle(file);
                DeleteFileW(dc.szCollateFile.c_str());
                dc.szCollateFile.clear();
                dc.bCollateCopyProcessFlag = 0;
                return 1;
            }
            dc.dwCollateReadPos += 8;
            std::vector<uint8_t> bytes(count);
            bool readOk = readExact(file, bytes.data(), count);
            if (kind == kKindPageHeader && readOk && count >= 18) {
                // CheckPageBlocksFree works from wBandsInPage, so the replayed page's own band
                // count is taken from its record first.
                dc.wBandsInPage = bytes[pl::rec18::bBands];
                if (!CheckPageBlocksFree(dc)) {
                    DbgLogFile(&dc, 0, "CollateCopySend - check sharememory return  FALSE");
                    // Steps back to the page header so that the next call retries the whole page.
                    // The header is the first record handled in a call, so nothing of the page is
                    // in the ring yet.
                    dc.dwCollateReadPos = recordStart;
                    CloseHandle(file);
                    Sleep(200);
                    return 0;
                }
            }
            HGLOBAL handle = nullptr;
            // An empty record still gets a one-byte block, since FreeMemBlocks stops at a slot
            // without a block and would not get past it.
            uint8_t* block = readOk ? AllocGlobal(count ? count : 1, &handle) : nullptr;
            if (!block) {
                DbgLogFile(&dc, 0, "Memory Allocate Fail for Movable---Page Header!");
                dc.dwCollateReadPos = recordStart;
                CloseHandle(file);
                return 0;
            }
            std::memcpy(block, bytes.data(), count);
            dc.dwCollateReadPos += count;
            if (kind == kKindPageHeader && dc.dwPageHeadersSent == 1 && count >= 18 && block[2] == pl::kPageSettings) {
                // A one-page document: the printer makes the remaining copies itself.
                ps::put_le16(block + pl::rec18::wCopies, static_cast<uint16_t>(copies - 1));
                block[17] = pl::checksum(block, 17);
                // Copies - 1 is written because the first copy has already gone out: for 5 copies
                // the record asks for 4. Setting the count to 5 here, which the end of the file
                // raises to 6, satisfies the final test and ends the replay.
                dc.wCopiesDone = copies;
            }
            // The replay fills slots in plain ring order without lpbSequence, because the records
            // were saved in that order.
            uint32_t slot = table->dwFillPos.load() % kSlots;
            ReleaseSlotBlock(dc, slot);
            dc.blockHandle[slot] = handle;
            dc.blockData[slot] = block;
            meta::BandBlock& entry = slotAt(dc, slot);
            entry.dwSize = count;
            entry.pData = block;
            // As in FillShareMemBlock, the flag is stored after the size and pointer, so whoever
            // sees the kind also sees the finished entry.
            entry.dwFlag.store(kind, std::memory_order_release);
            DbgLogFile(&dc, 0, "CollateCopySend - dwWrite = %d", static_cast<int>(slot));
            DbgLogFile(&dc, 0, "CollateCopySend - dwFlagNum = %d", static_cast<int>(kind));
            uint32_t next = slot + 1;
            if (next >= kSlots) {
                next = 0;
                DbgLogFile(&dc, 0, "CollateCopySend - dwWrite set to 0 offset ");
            }
            table->dwFillPos.store(next);
            first = false;
            kind = nextKind();
        }
        CloseHandle(file);
        // Stopping at another page header means the current copy has more pages. Otherwise the
        // copy is complete, and reading starts again at the beginning of the file for the next
        // one.
        if (kind != kKindPageHeader) {
            ++dc.wCopiesDone;
            DbgLogFile(&dc, 0, "CollateCopySend - one copy finish count ++ = %d", dc.wCopiesDone);
            dc.dwCollateReadPos = 0;
        }
    }
    // The test is >= rather than equality because the one-page case can count past the number of
    // copies.
    if (dc.wCopiesDone >= copies) {
        DbgLogFile(&dc, 0, "CollateCopySend - Last copies finish ");
        if (!dc.szCollateFile.empty()) DeleteFileW(dc.szCollateFile.c_str());
        dc.szCollateFile.clear();
        dc.bCollateCopyProcessFlag = 0;
        return 1;
    }
    return 0;
}

}  // namespace render
