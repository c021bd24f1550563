// CMappedImage: one scanned page in a file mapping backed by its own temporary file. Its head is ImgWriter's
// page record, so a pointer to the page is what every image-taking ImgWriter export receives.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "base/types.h"
#include "imgwriter/imgwriter.h"

namespace scanbench {

class CMappedImage {
public:
    CMappedImage() { m_image.m_pCallerSlot = &m_tempPath; }
    ~CMappedImage() { Release(); }
    CMappedImage(const CMappedImage&) = delete;
    CMappedImage& operator=(const CMappedImage&) = delete;

    // Makes the mapping of `size` bytes over `fileName`, or over a new "Img" temporary file when the name is
    // empty; a file that cannot be opened leaves a mapping in the paging file.
    BOOL CreateMapping(DWORD size, const std::u16string& fileName = {});
    // A read-write view of [offset, offset + length): the view's base (for UnmapViewOfFile), with the address
    // of `offset` in `data`; null for a request beyond the mapping or a failed view.
    void* GetDataHandle(DWORD offset, DWORD length, void** data) const;
    void SetImageInfo(int width, int height, int bitsPerPixel, int bytesPerRow, int resolution);
    // Closes the mapping and deletes the temporary file.
    void Release();

    ImgWriterImage* image() { return &m_image; }
    const std::u16string& tempPath() const { return m_tempPath; }
    DWORD size() const { return m_image.m_dwTotalSize; }

    ImgWriterImage m_image{};   // ImgWriter's record; m_pCallerSlot points at m_tempPath
    std::u16string m_tempPath;
};

static_assert(std::is_standard_layout_v<CMappedImage>);
static_assert(offsetof(CMappedImage, m_image) == 0);

}  // namespace scanbench
