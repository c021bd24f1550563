// ImgWriter's exports under their exported names, one function-pointer type per export, and the page record.
#pragma once

#include <cstddef>
#include <list>
#include <string>

#include "base/types.h"

// A page the caller holds in a file mapping. ScanBench's `CMappedImage` begins with exactly these fields,
// so a pointer to its page is what every image-taking export receives.
struct ImgWriterImage {
    HANDLE m_hFileMapping;   // the caller's read-write mapping of the pixel rows; never closed here
    void* m_pCallerSlot;     // belongs to the caller (ScanBench keeps its page file's path there); never read
    DWORD m_dwTotalSize;     // bytes of pixel data in the mapping
    INT m_iWidth;            // pixels per row
    INT m_iHeight;           // rows
    INT m_iBitsPerPixel;     // 1 (set bit = white), 8 (gray, 0 = black) or 24 (red, green, blue)
    INT m_iLineBytes;        // bytes per row: ((width x bits + 31) / 32) x 4
    INT m_iResolution;       // dots per inch, the same both ways
};
static_assert(sizeof(ImgWriterImage) == 40);
static_assert(offsetof(ImgWriterImage, m_hFileMapping) == 0);
static_assert(offsetof(ImgWriterImage, m_pCallerSlot) == 8);
static_assert(offsetof(ImgWriterImage, m_dwTotalSize) == 16);
static_assert(offsetof(ImgWriterImage, m_iWidth) == 20);
static_assert(offsetof(ImgWriterImage, m_iHeight) == 24);
static_assert(offsetof(ImgWriterImage, m_iBitsPerPixel) == 28);
static_assert(offsetof(ImgWriterImage, m_iLineBytes) == 32);
static_assert(offsetof(ImgWriterImage, m_iResolution) == 36);

// The caller's list of temporary page JPEGs, in page order, as PDF_AddPage named them.
using ImgWriterPathList = std::list<std::u16string>;

// Every export answers 1 for success and 0 for failure. Paths are UTF-16 Windows paths except BmpToJpg's,
// which are narrow ("ANSI", UTF-8 here). Only these names leave the library.
#define IMGWRITER_API [[gnu::visibility("default")]]
extern "C" {
IMGWRITER_API int SaveFile(ImgWriterImage* image, const WCHAR* path);
IMGWRITER_API int SaveAsBMP(ImgWriterImage* image, const WCHAR* path);
IMGWRITER_API int SaveAsJPG(ImgWriterImage* image, const WCHAR* path, int quality);
IMGWRITER_API int SaveAsTIFF(ImgWriterImage* image, const WCHAR* path, int pageNumber);
IMGWRITER_API int SaveAsPDF(ImgWriterImage* image, const WCHAR* path);
// Writes the page to a temporary JPEG, names it in `tempPath` and records its size; page number 1 starts
// a new document.
IMGWRITER_API int PDF_AddPage(ImgWriterImage* image, std::u16string& tempPath, int pageNumber);
// The finish calls take the first page's geometry as ScanBench passes it, write `outPath` and delete the
// listed page JPEGs.
IMGWRITER_API int PDF_Finish(const ImgWriterPathList& pages, int width, int height, int dpi, int bitsPerPixel,
               const WCHAR* outPath);
IMGWRITER_API int OFD_Finish(const ImgWriterPathList& pages, int width, int height, int dpi, int bitsPerPixel,
               const WCHAR* outPath);
IMGWRITER_API int PDF_DOC_Finish(const ImgWriterPathList& pages, int width, int height, int dpi, int bitsPerPixel,
                   const WCHAR* outPath);
// Converts a BMP file to a JPEG and deletes the BMP on success.
IMGWRITER_API int BmpToJpg(const char* bmpPath, int quality, const char* jpegPath);
// Kept for callers that bind it; does nothing.
IMGWRITER_API int SaveAsOCRFormat(void* first, void* second);
}

#undef IMGWRITER_API

using PFN_SaveFile = decltype(&SaveFile);
using PFN_SaveAsBMP = decltype(&SaveAsBMP);
using PFN_SaveAsJPG = decltype(&SaveAsJPG);
using PFN_SaveAsTIFF = decltype(&SaveAsTIFF);
using PFN_SaveAsPDF = decltype(&SaveAsPDF);
using PFN_PDF_AddPage = decltype(&PDF_AddPage);
using PFN_PDF_Finish = decltype(&PDF_Finish);
using PFN_OFD_Finish = decltype(&OFD_Finish);
using PFN_PDF_DOC_Finish = decltype(&PDF_DOC_Finish);
using PFN_BmpToJpg = decltype(&BmpToJpg);
using PFN_SaveAsOCRFormat = decltype(&SaveAsOCRFormat);
