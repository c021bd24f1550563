// The page store.
#include "mapped_image.h"

#include "debug_line.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/special_folders.h"
#include "sysinfo/sysinfo.h"
#include "base/errors.h"
#include "base/handle.h"

namespace scanbench {

// Keeps a page's pixels in a file mapping instead of on the heap. CreateMapping comes first and
// makes the mapping, GetDataHandle then opens views on parts of it, and SetImageInfo records the
// page's dimensions without checking them against the size. Release closes the mapping and deletes
// the file, even one whose name the caller gave.
BOOL CMappedImage::CreateMapping(DWORD size, const std::u16string& fileName)
{
    std::u16string path = fileName;
    if (path.empty()) {
        WCHAR folder[256] = {}, name[260] = {};
        GetTempPathW(256, folder);
        GetTempFileNameW(folder, u"Img", 0, name);
        path = name;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Stored before the mapping can fail, so that Release still deletes the file.
    m_tempPath = path;
    m_image.m_dwTotalSize = size;
    m_image.m_hFileMapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    // The mapping holds its own reference to the file, so this handle is no longer needed.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!m_image.m_hFileMapping) {
        debugLine("CreateFileMapping error :(%d)", static_cast<int>(GetLastError()));
        return FALSE;
    }
    return TRUE;
}

void* CMappedImage::GetDataHandle(DWORD offset, DWORD length, void** data) const
{
    // Added in 64 bits, because a 32-bit sum could wrap to a small number and pass.
    if (uint64_t{offset} + length > m_image.m_dwTotalSize) {
        debugLine("APP::GetDataHandle : size error");
        return nullptr;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    DWORD granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : kAllocationGranularity;
    // A view must start on a multiple of the granularity. With 65536, offset 70000 gives start
    // 65536 and lead 4464; the view grows by the lead and `data` points past it.
    DWORD start = offset / granularity * granularity;
    DWORD lead = offset - start;
    void* base = MapViewOfFile(m_image.m_hFileMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, start, lead + length);
    if (!base) {
        debugLine("MapViewOfFile error :(%d)", static_cast<int>(GetLastError()));
        return nullptr;
    }
    *data = static_cast<BYTE*>(base) + lead;
    return base;
}

void CMappedImage::SetImageInfo(int width, int height, int bitsPerPixel, int bytesPerRow, int resolution)
{
    m_image.m_iWidth = width;
    m_image.m_iHeight = height;
    m_image.m_iBitsPerPixel = bitsPerPixel;
    m_image.m_iLineBytes = bytesPerRow;
    m_image.m_iResolution = resolution;
}

void CMappedImage::Release()
{
    // Closed before the delete, as Windows refuses to delete a file that is still mapped. Callers
    // must have unmapped their views by then.
    if (m_image.m_hFileMapping) CloseHandle(m_image.m_hFileMapping);
    m_image.m_hFileMapping = nullptr;
    if (!m_tempPath.empty() && PathFileExistsW(m_tempPath.c_str())) DeleteFileW(m_tempPath.c_str());
    m_tempPath.clear();
}

}  // namespace scanbench
