// Enhanced-metafile handles: a table of byte blocks under their handles.
#include "gdi/enh_metafile.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "gdi/gdi.h"

namespace ps::gdi {

namespace {

// Owns each metafile as a heap block of bytes, from enhMetaFileFromBytes until DeleteEnhMetaFile
// erases its entry. Handles are only compared as keys under the table's lock, so an unknown one is
// reported instead of followed.
struct Table {
    std::mutex lock;
    std::map<HENHMETAFILE, std::unique_ptr<std::vector<uint8_t>>> metafiles;
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

HENHMETAFILE enhMetaFileFromBytes(std::vector<uint8_t> bytes)
{
    auto owned = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
    // The block's own address is the handle: unique while it lives.
    auto handle = reinterpret_cast<HENHMETAFILE>(owned.get());
    Table& t = table();
    std::lock_guard guard(t.lock);
    t.metafiles.emplace(handle, std::move(owned));
    return handle;
}

const std::vector<uint8_t>* enhMetaFileBytes(HENHMETAFILE handle)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.metafiles.find(handle);
    // The pointer is used after the lock is released, so the metafile must not be deleted while a
    // caller still reads it.
    return it == t.metafiles.end() ? nullptr : it->second.get();
}

}  // namespace ps::gdi

extern "C" UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT nSize, LPBYTE lpData)
{
    const std::vector<uint8_t>* bytes = ps::gdi::enhMetaFileBytes(hemf);
    if (!bytes) return ps::fail(0u, ERROR_INVALID_HANDLE);
    const auto size = static_cast<UINT>(bytes->size());
    // A null buffer asks for the size alone and ignores nSize; a buffer that is too small gets
    // nothing copied.
    if (!lpData) return size;
    if (nSize < size) return ps::fail(0u, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpData, bytes->data(), size);
    return size;
}

extern "C" BOOL DeleteEnhMetaFile(HENHMETAFILE hemf)
{
    ps::gdi::Table& t = ps::gdi::table();
    std::lock_guard guard(t.lock);
    if (t.metafiles.erase(hemf) == 0) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return TRUE;
}
