// Pages kept for job end: the page files "<temp folder><n>.D68", reading them back, and the booklet sides
// made from them.
#include <cstdio>
#include <cstring>

#include "base/handle.h"
#include "base/message_box.h"
#include "base/text.h"
#include "drv_log.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "pipeline_parts.h"

namespace driver {
namespace {

// An open file handle that closes itself.
class File {
public:
    explicit File(HANDLE h) : h_(h) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File()
    {
        if (ok())
            CloseHandle(h_);
    }
    // CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null; testing both keeps the
    // destructor from closing a handle that was never opened.
    bool ok() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
    // WriteFile can answer TRUE with fewer bytes, so a short write counts as a failure too. An
    // empty piece succeeds with 0 of 0 bytes.
    bool write(const uint8_t* data, size_t length)
    {
        DWORD written = 0;
        return WriteFile(h_, data, static_cast<DWORD>(length), &written, nullptr) && written == length;
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

std::string ansiName(const PDEV& pdev, int sheet)
{
    char name[160];
    std::snprintf(name, sizeof name, "%s%d.D68", ps::to_utf8(ps::wview(pdev.szTempDir)).c_str(), sheet);
    return name;
}

}  // namespace

// Storing, reading back and deleting take the name from here, so the sheet number alone finds a
// page again.
std::u16string pageFileName(const PDEV& pdev, int sheet) { return ps::to_utf16(ansiName(pdev, sheet)); }

namespace pipe {

// The spans view into bytes and die with it. The sizes are trusted here because
// makePageInfoFromMetaFile has matched them against the file length. Empty blocks get no span:
// sizes 100, 0, 50, 0, 0 give the 272-byte head, 100 bytes at 272 and 50 bytes at 372.
std::vector<std::span<const uint8_t>> StoredPage::pieces() const
{
    std::vector<std::span<const uint8_t>> out{{bytes.data(), meta::kPageHeadSize}};
    size_t at = meta::kPageHeadSize;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        const uint32_t size = meta::PageHead::dwBlockSizes::read(bytes.data(), i);
        if (size)
            out.emplace_back(bytes.data() + at, size);
        at += size;
    }
    return out;
}

// Writes the head and then each block's first buffer and pieces with nothing between them, which
// is the layout the read-back check expects. A failed write leaves a partial file behind until
// deletePageFile or removeTempFolder takes it away.
bool storePage(PDEV* pdev, const std::vector<uint8_t>& head, const std::array<PageBlock, meta::kBlockCount>& blocks)
{
    const std::u16string name = pageFileName(*pdev, pdev->wPhysPageCount);
    File file(CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        MessageBoxA(nullptr, ansiName(*pdev, pdev->wPhysPageCount).c_str(), "error", MB_OK);
        return false;
    }
    bool ok = file.write(head.data(), head.size());
    for (const PageBlock& block : blocks) {
        ok = ok && file.write(block.first.data(), block.first.size());
        for (auto piece : block.pieces)
            ok = ok && file.write(piece.data(), piece.size());
    }
    return ok;
}

// Only a failed open shows the message box; a file that fails one of the shape checks is refused
// silently.
bool makePageInfoFromMetaFile(const PDEV& pdev, int sheet, StoredPage& page)
{
    const std::u16string name = pageFileName(pdev, sheet);
    File file(CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        MessageBoxA(nullptr, "Cannot open temporary file.", ansiName(pdev, sheet).c_str(), MB_OK);
        return false;
    }
    // The file is the driver's own, but it sits in a folder others can reach: take only a page whose head
    // accounts for exactly the bytes that follow it.
    LARGE_INTEGER size{};
    // A file shorter than the head would let the field reads below run past the buffer; the upper
    // bound keeps the length within the DWORD that ReadFile takes.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < static_cast<LONGLONG>(meta::kPageHeadSize) ||
        size.QuadPart > 0x7FFFFFFF)
        return false;
    page.bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.get(), page.bytes.data(), static_cast<DWORD>(page.bytes.size()), &read, nullptr) ||
        read != page.bytes.size())
        return false;
    const uint8_t* head = page.bytes.data();
    // 64 bits wide, so adding the 32-bit sizes cannot wrap round to a total that happens to match.
    uint64_t total = 0;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        // Offsets count from the end of the head, and each equals the sum of the sizes before it:
        // sizes 100, 0, 50, 0, 0 need offsets 0, 100, 100, 150, 150.
        if (meta::PageHead::dwBlockOffsets::read(head, i) != total)
            return false;
        total += meta::PageHead::dwBlockSizes::read(head, i);
    }
    return meta::PageHead::dwHeadSize::read(head) == meta::kPageHeadSize &&
           meta::PageHead::dwDataSize::read(head) == total && total + meta::kPageHeadSize == page.bytes.size();
}

// The result is ignored, so calling this for a sheet that was never stored or is already gone does
// no harm.
void deletePageFile(const PDEV& pdev, int sheet)
{
    const std::u16string name = pageFileName(pdev, sheet);
    DeleteFileW(reinterpret_cast<LPCWSTR>(name.c_str()));
}

void removeTempFolder(PDEV* pdev)
{
    // With an empty folder name the page names would be relative and the deletes would hit the
    // current directory.
    if (!pdev->szTempDir[0])
        return;
    // Pages an early end left behind go with the folder.
    for (int sheet = 1; sheet <= pdev->wPhysPageCount; ++sheet)
        deletePageFile(*pdev, sheet);
    std::u16string folder(ps::wview(pdev->szTempDir));
    while (folder.size() > 1 && folder.back() == u'\\')
        folder.pop_back();
    // RemoveDirectoryW takes only an empty folder, which is why the page files have to go first.
    RemoveDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()));
}

// Needs both pages loaded and has to run before the first is sent. Unless bit 0 is set in both
// flag words, the low four bits of both are cleared: 0x11 and 0x10 become 0x10 and 0x10, while
// 0x11 and 0x11 stay.
void patchBookletSide(uint8_t* first, uint8_t* second)
{
    meta::PageInfo::wPartnerBitPerColor::write(first, meta::PageInfo::bitPerColor::read(second));
    const uint32_t a = meta::PageInfo::dwPageFlags::read(first);
    const uint32_t b = meta::PageInfo::dwPageFlags::read(second);
    if (!((a & 1) && (b & 1))) {
        meta::PageInfo::dwPageFlags::write(first, a & ~0xFu);
        meta::PageInfo::dwPageFlags::write(second, b & ~0xFu);
    }
}

// Both pages are read before either is sent, because the first carries a value from the second; if
// one cannot be read, neither goes out.
bool sendBookletSide(PDEV* pdev, HANDLE hPrinter, int first, int second)
{
    StoredPage pages[2];
    const int sheets[2] = {first, second};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i)
        ok = makePageInfoFromMetaFile(*pdev, sheets[i], pages[i]);
    if (ok) {
        patchBookletSide(pages[0].pageInfo(), pages[1].pageInfo());
        for (int i = 0; i < 2 && ok; ++i) {
            if (pdev->enviro.priv.wPrnFileFormat == 2)
                ok = offerSheet(pdev, hPrinter, pages[i].pieces(), nullptr);
            else
                ok = PSP_WriteSpool(hPrinter, pages[i].bytes.data(), static_cast<DWORD>(pages[i].bytes.size()),
                                    kSpoolPieces);
        }
        if (!ok && pdev->enviro.priv.wPrnFileFormat == 2)
            MessageBoxA(nullptr, "SorterPaintAPage", "error", MB_OK);
    }
    // The files go whatever the outcome, so a side can be sent only once.
    deletePageFile(*pdev, first);
    deletePageFile(*pdev, second);
    return ok;
}

}  // namespace pipe
}  // namespace driver
