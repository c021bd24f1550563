// Page placement in the band-block ring, blank back sides, the duplex paper check and manual
// duplex, where the back sides of a job are held in page files and sent first at job end.
#include "placement.h"

#include <cstring>
#include <string>
#include <vector>

#include "band_blocks.h"
#include "base/endian.h"
#include "diagnostics.h"
#include "platform_calls.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

// Works out where a page's blocks land in a ring of kSlots slots and in what order, and carries a
// manual duplex job through page files on disk. BuildBandOrder sets the start slot and sequence
// that the senders rely on, so it must run before a page's blocks go out. In file mode duplex
// pages start at slot 1, where SaveManualDuplexPage begins to empty the ring into a file.
// SendManualDuplexPages later reloads those files into the same ring, one per call, once
// ManualDuplexCheckShareMem finds enough free slots. A slot's flag tells whether it is occupied,
// and dwHeldPages ties the saving, replay and deletion of files together.
constexpr int32_t kSlots = meta::kBandSlots;

uint32_t pageBands(const SorterDC& dc) { return isPoster(dc) ? dc.wTileBands : dc.wBandsInPage; }
// The second modulo brings negative positions back into range, since C++ keeps the sign of the
// dividend: -15 becomes kSlots - 15. Callers may therefore subtract bands from a small fill
// position.
uint32_t ringPosition(int64_t position) { return static_cast<uint32_t>(((position % kSlots) + kSlots) % kSlots); }

// The page file of a held page: "<number>.test" in the job's private folder.
std::u16string pageFileName(const SorterDC& dc, uint32_t number)
{
    return ps::to_utf16(std::string(dc.bTempPath) + std::to_string(number) + ".test");
}

// Entry 0 stays 0 and entry b + 1 belongs to band b; unused entries hold 0xFFFF. With n = 3 the
// forward order is 0, 1, 2, 3 and the reversed one 0, 3, 2, 1. Zero entries leave just the leading
// 0, for a page that sends no bands itself.
void sequence(SorterDC& dc, uint32_t n, bool reversed, uint32_t entries)
{
    dc.lpbSequence.fill(0xFFFF);
    dc.lpbSequence[0] = 0;
    for (uint32_t b = 0; b < entries && b < n; ++b)
        dc.lpbSequence[b + 1] = static_cast<uint16_t>(reversed ? n - b : b + 1);
}

// A short write counts as a failure too, even when WriteFile reports success.
bool writeAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// A page file read whole and checked record by record: {u32 kind, u32 length, bytes}.
struct PageFile {
    struct Entry {
        uint32_t kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries;
};

// Sets missing when the file cannot be opened, which the caller treats differently from a file
// that opens but does not parse. An empty file parses to a page without entries.
std::optional<PageFile> readPageFile(const std::u16string& name, bool& missing)
{
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    missing = file == INVALID_HANDLE_VALUE;
    if (missing) return std::nullopt;
    DWORD size = GetFileSize(file, nullptr);
    std::vector<uint8_t> bytes(size);
    DWORD got = 0;
    bool ok = size == INVALID_FILE_SIZE ? false : (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    PageFile page;
    for (size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 8) return std::nullopt;
        uint32_t kind = ps::le32(&bytes[at]), length = ps::le32(&bytes[at + 4]);
        // The header check above guarantees at least 8 bytes here, so the subtraction cannot wrap.
        // In a 20-byte file whose first record has length 4, the second starts at 12 and can only
        // have length 0.
        if ((kind != kKindPageHeader && kind != kKindBand && kind != kKindLastBand) || length > bytes.size() - at - 8)
            return std::nullopt;
        page.entries.push_back({kind, std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)});
        at += 8 + length;
    }
    return page;
}

}  // namespace

int BuildBandOrder(SorterDC& dc)
{
    uint32_t fill = dc.pShareMemBlk->dwFillPos.load() & 0xFFFF;
    // The cap keeps the band entries written to lpbSequence within kMaxBands.
    uint32_t n = std::min<uint32_t>(pageBands(dc), meta::kMaxBands);
    meta::DocStyle mode = duplexMode(dc);
    bool turned = dc.wRotatePage != 0;
    int64_t start = fill;
    if (mode == meta::DocStyle::SingleSided) {
        if (isPoster(dc)) {
            sequence(dc, n, false, n);
            if (turned) return 1;  // the tile placement has set the start
        } else {
            sequence(dc, n, turned, n);
        }
    } else if (meta::isDuplex(mode)) {
        if (dc.wCurPageNo % 2) {
            // The odd page reserves room for itself, n bands and one block more, and leaves the
            // position for the even page. With fill 10 and n = 20 the odd page starts at 10 and
            // the even page at 31, wherever the fill position is by then.
            dc.dwSavedStart = ringPosition(int64_t(fill) + n + 1);
        } else {
            start = dc.dwSavedStart;
        }
        if (dc.bFileMode) start = 1;
        sequence(dc, n, turned, n);
    } else if (mode == meta::DocStyle::Booklet && longEdgeFeed(dc)) {
        // Side by side: only the right (even) page sends bands, the composed store bands.
        bool on = dc.bDuplexOn != 0;
        // Odd pages send no bands, so their sequence has no band entries. The extra -1 on even
        // pages offsets one block of fill movement since the left page: with n = 20, 10 + 20 and
        // 11 + 20 - 1 both give 30.
        switch (dc.wCurPageNo % 4) {
        case 1: start = on ? int64_t(fill) + n : fill; sequence(dc, n, false, 0); break;
        case 2: start = on ? int64_t(fill) + n - 1 : int64_t(fill) - 1; sequence(dc, n, false, n); break;
        case 3: start = on ? int64_t(fill) - n : fill; sequence(dc, n, false, 0); break;
        default: start = on ? int64_t(fill) - n - 1 : int64_t(fill) - 1; sequence(dc, n, on, n); break;
        }
        if (dc.bFileMode) start = 1;
    } else if (mode == meta::DocStyle::Booklet) {
        // Stacked: the even page's bands follow the odd page's, one printer page of twice the height.
        bool odd = dc.wCurPageNo % 2 != 0;
        start = odd ? ((dc.bFileMode && dc.bDuplexOn) ? 1 : fill) : int64_t(fill) - 1;
        sequence(dc, n, bookletRotate(dc), n);
    } else {
        sequence(dc, n, turned, n);
    }
    dc.dwStartPosition = ringPosition(start);
    return 1;
}

// Must agree with the order BuildBandOrder chose: a reversed sequence gives band 0 the highest
// offset, so there band 0 ends the page instead of band n - 1.
bool IsLastBand(const SorterDC& dc)
{
    uint32_t n = pageBands(dc);
    uint32_t b = dc.wCurBandNo;
    meta::DocStyle mode = duplexMode(dc);
    if (mode != meta::DocStyle::SingleSided && mode <= meta::DocStyle::FifthStyle && !dc.bFileMode) {
        // Two stacked pages form one printer page, so no band of the odd page counts as last.
        if (mode == meta::DocStyle::Booklet && !longEdgeFeed(dc))
            return dc.wCurPageNo % 2 == 0 && b == (bookletRotate(dc) ? 0 : n - 1);
        return dc.wRotatePage ? b == 0 : b == n - 1;
    }
    if (dc.wRotatePage) return !isTiledPoster(dc) && b == 0;
    // Without the test for n, a page of no bands would compare against a wrapped n - 1.
    return n && b == n - 1;
}

int CheckDuplexPaper(SorterDC& dc)
{
    // Both settings are saved before the code below can change them.
    dc.wSavedDocStyle = jobGet<meta::JobInfo::wDocStyle>(dc);
    dc.bSavedDuplexOn = dc.bDuplexOn;
    if (dc.bFileMode) return 1;
    uint16_t windows = MapPaperCode(meta::PageInfo::wPaperCode::read(dc.PageInfo.data()));
    bool duplexPaper = windows == 1 || windows == 5 || windows == 9 || windows == 132 || windows == 135;
    if (duplexPaper) return 1;
    // A booklet keeps its style, and so its page composition, and loses just the duplex flag that
    // BuildBandOrder reads; other jobs become single-sided and the page number moves on by one.
    if (isBooklet(dc)) {
        dc.bDuplexOn = 0;
    } else {
        ++dc.wCurPageNo;
        setDuplexMode(dc, meta::DocStyle::SingleSided);
    }
    return 1;
}

// Sends a page without drawing anything, borrowing the rotation and blank-page fields of the job
// and putting them back afterwards. Rotation is cleared first because BuildBandOrder would
// otherwise reverse the bands.
int SendBlankBackPage(SorterDC& dc)
{
    uint16_t savedRotate = dc.wRotatePage;
    dc.wRotatePage = 0;
    if (!AllocBandBuffers(dc)) return -1;
    uint32_t savedBlank = dc.bBlankPage;
    dc.bBlankPage = 1;
    BuildBandOrder(dc);
    dc.wCurPageStartBlkNo = static_cast<uint16_t>(dc.dwStartPosition);
    dc.wCurBandNo = 0;
    int ok = CheckPageBlocksFree(dc) && SendOnePage(dc);
    if (ok) {
        // The band number is set past the last band and the whole page is counted as pending white
        // bands before the one call that sends them.
        dc.wCurBandNo = dc.wBandsInPage;
        dc.dwPendingWhiteBands = dc.wBandsInPage;
        ok = dc.CompressMode == meta::CompressMode::RowRle ? SendBlankBand(dc) : RAS_PrevDJZEMPTYBANDS(dc);
        if (ok) sendPLPageEnd(dc);
        dc.wCurBandNo = 0;
    }
    if (ok && dc.bFileMode) SaveManualDuplexPage(dc);
    dc.bBlankPage = savedBlank;
    dc.wRotatePage = savedRotate;
    // The buffers are ended before they are freed, so that the next page finds them free.
    EndBandBuffers(dc);
    FreeBandBuffers(dc);
    return ok ? 1 : -1;
}

int SaveManualDuplexPage(SorterDC& dc)
{
    // Booklet pages share a file per pair: pages 1 and 2 give number 1, pages 3 and 4 give number
    // 2.
    uint32_t number = isBooklet(dc) ? (dc.wCurPageNo + 1) / 2 : dc.wCurPageNo;
    std::u16string name = pageFileName(dc, number);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DbgLogFile(&dc, 0, "SaveManualDuplexPage: cannot create page file %d, error %d", static_cast<int>(number),
                   static_cast<int>(GetLastError()));
        return 0;
    }
    bool ok = true;
    uint32_t saved = 0;
    // Starts at slot 1 and stops at the first free slot or on wrapping to slot 0, which is kept
    // for the job header. The page's blocks must therefore lie without gaps from slot 1.
    for (uint32_t slot = 1; ok; slot = slot + 1 >= meta::kBandSlots ? 0 : slot + 1) {
        meta::BandBlock& entry = dc.pShareMemBlk->BANDBlockData[slot];
        uint32_t kind = entry.dwFlag.load(std::memory_order_acquire) & 0xFF;
        if (!kind || slot == 0) break;
        uint8_t head[8];
        ps::put_le32(head, kind);
        ps::put_le32(head + 4, entry.dwSize);
        const uint8_t* data = dc.blockData[slot] ? dc.blockData[slot] : entry.pData;
        ok = writeAll(file, head, 8) && writeAll(file, data, entry.dwSize);
        if (!ok) break;
        ReleaseSlotBlock(dc, slot);
        entry.dwSize = 0;
        entry.pData = nullptr;
        // The flag is cleared last, with release order, so that whoever sees the slot as free also
        // sees its size and pointer reset.
        entry.dwFlag.store(0, std::memory_order_release);
        ++saved;
    }
    CloseHandle(file);
    if (!ok) {
        DbgLogFile(&dc, 0, "SaveManualDuplexPage: page file %d not written", static_cast<int>(number));
        // A partly written file is removed so that the replay cannot pick it up; the page is not
        // counted as held either.
        DeleteFileW(name.c_str());
        return 0;
    }
    ++dc.dwHeldPages;
    // The next held page fills the ring from slot 1 again.
    dc.pShareMemBlk->dwFillPos.store(1);
    return 1;
}

// Looks at count slots from the fill position, wrapping at the end, and returns 0 at the first
// occupied one. It does not wait, despite the log text; the caller has to try again.
int ManualDuplexCheckShareMem(SorterDC& dc, uint32_t count)
{
    DbgLogFile(&dc, 0, "Manual Duplex Check Share Mem Block Begin");
    DbgLogFile(&dc, 0, "Manual Duplex Check Share Mem Block Total count, %d", static_cast<int>(count));
    uint32_t slot = dc.pShareMemBlk->dwFillPos.load() % meta::kBandSlots;
    for (uint32_t i = 0; i < count; ++i, slot = slot + 1 >= meta::kBandSlots ? 0 : slot + 1) {
        if (dc.pShareMemBlk->BANDBlockData[slot].dwFlag.load(std::memory_order_acquire) & 0xFF) {
            DbgLogFile(&dc, 0, "Manual Duplex Check Share Mem Block Sleep, %d", static_cast<int>(slot));
            return 0;
        }
    }
    DbgLogFile(&dc, 0, "Manual Duplex Check Share Mem Block End");
    return 1;
}

// Handles at most one page file per call: 1 means the replay is over, 0 that it should be called
// again. The position is kept in dwNextPageFile, so a call that finds the ring too full repeats
// the same page later.
int SendManualDuplexPages(SorterDC& dc)
{
    auto* table = dc.pShareMemBlk;
    if (!dc.bReplayStarted) {
        table->BANDBlockData[0].dwFlag.store(kKindJobHeader, std::memory_order_release);
        table->dwFillPos.store(1);
        DbgLogFile(&dc, 0, "Send Manual Duplex Job Header");
        if (dc.dwHeldPages % 2 || dc.dwHeldPages == 0) return 1;
        // Even numbers go first, then odd ones upwards. With 6 held pages the order is 6, 4, 2, 1,
        // 3, 5 for variant 1 and 2, 4, 6, 1, 3, 5 otherwise.
        dc.dwNextPageFile = dc.bModelVariant == 1 ? dc.dwHeldPages & ~1u : 2;
        dc.bReplayStarted = 1;
    }
    uint32_t number = dc.dwNextPageFile;
    std::u16string name = pageFileName(dc, number);
    bool missing = false;
    auto page = readPageFile(name, missing);
    if (missing) return 0;
    DbgLogFile(&dc, 0, "Send Manual Duplex Page Count %d", static_cast<int>(number));
    if (!page) {
        // A page file that does not hold whole records is not sent at all.
        DbgLogFile(&dc, 0, "Send Manual Duplex Page %d: page file is damaged, replay ended", static_cast<int>(number));
        SystemDebugger("Rdr: manual duplex page file damaged\n");
        dc.bReplayStarted = 0;
        return 1;
    }
    DbgLogFile(&dc, 0, "Send Manual Duplex Page Tatal Count %d", static_cast<int>(page->entries.size()));
    // Room for the whole page is checked before its first block is placed.
    if (!ManualDuplexCheckShareMem(dc, static_cast<uint32_t>(page->entries.size()))) {
        DbgLogFile(&dc, 0, "Check Share Mem false");
        return 0;
    }
    for (auto& entry : page->entries) {
        uint32_t slot = table->dwFillPos.load() % meta::kBandSlots;
        HGLOBAL handle = nullptr;
        // At least one byte is requested, so an empty record still asks for a real block.
        uint8_t* block = AllocGlobal(static_cast<uint32_t>(std::max<size_t>(entry.bytes.size(), 1)), &handle);
        if (!block) return 0;
        std::memcpy(block, entry.bytes.data(), entry.bytes.size());
        // Frees what the slot still owns before its handle and pointer are overwritten.
        ReleaseSlotBlock(dc, slot);
        dc.blockHandle[slot] = handle;
        dc.blockData[slot] = block;
        meta::BandBlock& e = table->BANDBlockData[slot];
        e.dwSize = static_cast<uint32_t>(entry.bytes.size());
        e.pData = block;
        // Setting the flag publishes the block, so size and pointer must be in place before it.
        e.dwFlag.store(entry.kind, std::memory_order_release);
        table->dwFillPos.store(slot + 1 >= meta::kBandSlots ? 0 : slot + 1);
    }
    if (!DeleteFileW(name.c_str())) DeleteFileW(name.c_str());
    DbgLogFile(&dc, 0, "Send Manual Duplex Page Count %d OK", static_cast<int>(number));
    if (number % 2) {
        if (number + 1 >= dc.dwHeldPages) {
            dc.bReplayStarted = 0;
            return 1;
        }
        dc.dwNextPageFile = number + 2;
    } else if (dc.bModelVariant == 1) {
        dc.dwNextPageFile = number > 2 ? number - 2 : 1;
    } else {
        dc.dwNextPageFile = number >= dc.dwHeldPages ? 1 : number + 2;
    }
    return 0;
}

void DeletePageFiles(SorterDC& dc)
{
    // Files already replayed are gone by now, so "not found" is expected; other failures get one
    // more attempt.
    for (uint32_t number = 1; number <= dc.dwHeldPages; ++number) {
        std::u16string name = pageFileName(dc, number);
        if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) DeleteFileW(name.c_str());
    }
}

}  // namespace render
