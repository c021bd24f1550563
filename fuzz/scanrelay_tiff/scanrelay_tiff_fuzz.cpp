// The TIFF writer on a page stream of any bytes: a page it takes is written whole and reads back with
// libtiff at the header's size; anything else is refused without a file.
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>

#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "memory/global_memory.h"
#include "ole/objbase.h"
#include "tiff_page_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pages are checked against the stream's size, so the work grows with the input: 64 KiB reaches
    // every header field and a few hundred rows.
    if (size > 65536) return 0;
    static ps::fs::ScopedTestRoot root;
    static const auto quiet = TIFFSetWarningHandler(nullptr);
    static const auto silent = TIFFSetErrorHandler(nullptr);
    (void)quiet;
    (void)silent;
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) std::abort();
    stream->Write(data, static_cast<ULONG>(size), nullptr);
    const char16_t* name = u"C:\\page.tif";
    scanrelay::TiffPageLayout layout;
    const bool taken = scanrelay::ReadTiffPageLayout(data, size, size, layout);
    const int result = scanrelay::WriteTiffPage(stream, name);
    stream->Release();
    if (!taken && result == 0) std::abort();
    if (result == 0) {
        TIFF* tiff = TIFFOpen(ps::fs::toHostPath(name)->c_str(), "r");
        if (!tiff) std::abort();
        uint32_t width = 0, height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        if (width != static_cast<uint32_t>(layout.width) || height != static_cast<uint32_t>(layout.height)) std::abort();
        TIFFClose(tiff);
    }
    DeleteFileW(name);
    return 0;
}
