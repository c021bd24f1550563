// Streams over global memory, the picture loader's formats and sizes, and drawing with alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "gdiplus/gdiplus.h"
#include "memory/global_memory.h"
#include "ole/decoded_picture.h"
#include "ole/olectl.h"

namespace {

// Drives the memory stream, OleLoadPicture and the GDI+ bitmap from start to finish with small
// pictures built in memory. Test bytes are copied into a movable global block, a stream is opened
// over it, and the stream goes to the loader under test. Most streams own their block, so
// releasing the stream also frees the memory. The drawing tests render into a top-down 32-bit DIB
// section and compare its words directly.
HGLOBAL movableCopy(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// A 24-bit bottom-up BMP file: 3 × 2 pixels, row 0 (top) red green blue, row 1 white black grey.
std::vector<uint8_t> tinyBmp()
{
    const uint32_t rows[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x808080}};
    // The 14-byte file header and the 40-byte info header, zeroed; fields not set below stay 0,
    // which includes "no compression".
    std::vector<uint8_t> f(54, 0);
    // BMP fields are little-endian, so the lowest byte goes first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    // The pixels start right after both headers, at 14 + 40.
    put32(10, 54);
    put32(14, 40);
    put32(18, 3);
    // A positive height means the rows are stored bottom-up, which is why the loop below begins
    // with row 1.
    put32(22, 2);
    f[26] = 1;
    f[28] = 24;
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            uint32_t c = rows[y][x];
            // A 24-bit pixel is stored in the order blue, green, red.
            f.push_back(c & 0xFF);
            f.push_back((c >> 8) & 0xFF);
            f.push_back((c >> 16) & 0xFF);
        }
        for (int pad = 0; pad < 3; ++pad) f.push_back(0);  // 9 bytes padded to 12
    }
    // The file size can be filled in only now: 54 + 2 × 12 = 78 bytes.
    put32(2, static_cast<uint32_t>(f.size()));
    return f;
}

TEST(HGlobalStream, ReadsSeeksAndFreesTheBlockOnlyWhenAsked)
{
    std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    for (BOOL deleteOnRelease : {FALSE, TRUE}) {
        HGLOBAL block = movableCopy(bytes);
        IStream* stream = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(block, deleteOnRelease, &stream), S_OK);
        uint8_t got[8] = {};
        ULONG read = 0;
        EXPECT_EQ(stream->Read(got, 3, &read), S_OK);
        EXPECT_EQ(read, 3u);
        EXPECT_EQ(got[2], 3);
        LARGE_INTEGER back{};
        // One byte before the end of 5, so position 4 and a single byte left to read.
        back.QuadPart = -1;
        ULARGE_INTEGER at{};
        EXPECT_EQ(stream->Seek(back, STREAM_SEEK_END, &at), S_OK);
        EXPECT_EQ(at.QuadPart, 4u);
        EXPECT_EQ(stream->Read(got, 8, &read), S_FALSE);  // short read at the end
        EXPECT_EQ(read, 1u);
        EXPECT_EQ(got[0], 5);
        // The read above left the position at 5, so this would land at -5.
        back.QuadPart = -10;
        EXPECT_EQ(stream->Seek(back, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
        stream->Release();
        // GlobalFree returns null on success and the handle itself on failure, which shows whether
        // the stream had freed the block.
        if (deleteOnRelease)
            EXPECT_EQ(GlobalFree(block), block);  // already freed by the stream
        else
            EXPECT_EQ(GlobalFree(block), nullptr);
    }
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
}

TEST(HGlobalStream, WritesGrowTheBlockAheadAndTheStreamKeepsItsOwnSize)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // The stream was created without a block, so the one it allocated has to be asked for.
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    std::vector<uint8_t> band(1000, 7);
    size_t reallocations = 0, capacity = GlobalSize(block);
    for (int i = 0; i < 1000; ++i) {
        ULONG written = 0;
        ASSERT_EQ(stream->Write(band.data(), static_cast<ULONG>(band.size()), &written), S_OK);
        ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
        // A changed block size is the sign of a reallocation. From 0 the capacity goes 1000, 2000,
        // 4000 and so on up to 1,024,000, which is 11 steps when the block gets just the size
        // asked for.
        if (GlobalSize(block) != capacity) ++reallocations;
        capacity = GlobalSize(block);
    }
    EXPECT_LE(reallocations, 12u);  // doubling: about log2(1000) times for 1000 bands
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize.QuadPart, 1'000'000u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_GE(GlobalSize(block), 1'000'000u);
    LARGE_INTEGER none{};
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(none, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 1'000'000u);  // the stream's end, not the block's
    uint8_t byte = 0;
    // Starts at 1, so the 0 checked below must have been written by Read.
    ULONG read = 1;
    // The block has spare room behind the data, but Read must stop at the stream's size.
    EXPECT_EQ(stream->Read(&byte, 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    ULARGE_INTEGER size{};
    size.QuadPart = 10;
    EXPECT_EQ(stream->SetSize(size), S_OK);
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
    stream->Release();
}

TEST(OleLoadPicture, BmpIsSizedInHimetricAndDrawsItsPixels)
{
    HGLOBAL block = movableCopy(tinyBmp());
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    IPicture* picture = nullptr;
    ASSERT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
    // The picture was decoded while loading, so it must still draw after the stream and its block
    // are gone.
    stream->Release();
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    EXPECT_EQ(w, 79);  // 3 × 2540 / 96 = 79.4
    EXPECT_EQ(h, 53);  // 2 × 2540 / 96 = 52.9

    BITMAPINFO info{};
    // The negative height makes the DIB top-down, so the words in bits follow the order of the
    // expected array.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // HIMETRIC y runs upwards, so an upright picture is asked for with the source starting at its
    // full height and a negative extent.
    ASSERT_EQ(picture->Render(dc, 0, 0, 3, 2, 0, h, w, -h, nullptr), S_OK);
    // GDI may batch its drawing; the bits may be read directly only after a flush.
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    const uint32_t expected[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    // The mask leaves out the top byte, which is not part of the colour.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(px[i] & 0xFFFFFF, expected[i]) << i;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    picture->Release();
}

TEST(OleLoadPicture, PngIconsAndGarbageAreRefused)
{
    // The entries fail at different stages: the PNG is recognised but not on the loader's list,
    // the icon matches no signature, and the last two pass the signature check and fail in their
    // decoders.
    const std::vector<std::vector<uint8_t>> refused = {
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0},
        {0, 0, 1, 0, 1, 0, 16, 16, 0, 0},  // an icon directory
        {'G', 'I', 'F', '8', '9', 'a', 1},  // cut short
        {'B', 'M', 0, 0},
    };
    for (const auto& bytes : refused) {
        HGLOBAL block = movableCopy(bytes);
        IStream* stream = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
        // A value that is not null, so the check below proves that the loader cleared it.
        IPicture* picture = reinterpret_cast<IPicture*>(1);
        EXPECT_EQ(OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)),
                  CTL_E_INVALIDPICTURE);
        EXPECT_EQ(picture, nullptr);
        stream->Release();
    }
}

// A 2 × 1 PNG written by libpng's simplified writer: one opaque pixel and one half-transparent one.
std::vector<uint8_t> halfTransparentPng(uint32_t opaque, uint32_t half);

TEST(GdiplusDrawImage, HalfTransparentPixelsBlendStraightWithinOne)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    // Straight colours with alpha 128 over a known background: out = c × a + bg × (1 - a).
    const uint32_t colour = 0x80C83214;  // a 128, r 200, g 50, b 20
    std::vector<uint8_t> png = halfTransparentPng(0xFF102030, colour);
    HGLOBAL block = movableCopy(png);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(bitmap->GetWidth(), 2u);

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The same known colour under both pixels: red 0x40, green 0x60, blue 0x80.
    const uint32_t background = 0x00406080;
    static_cast<uint32_t*>(bits)[0] = background;
    static_cast<uint32_t*>(bits)[1] = background;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    Gdiplus::Graphics graphics(dc);
    ASSERT_EQ(graphics.DrawImage(bitmap.get(), 0, 0, 2, 1), Gdiplus::Ok);
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    // The opaque pixel must replace the background exactly, with no tolerance.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x102030u);
    double a = 128 / 255.0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // For red this is 200 × 128/255 + 64 × 127/255, about 132.3. The tolerance of 1 leaves
        // room for rounding once when premultiplying and again when blending.
        double straight = ((colour >> shift) & 0xFF) * a + ((background >> shift) & 0xFF) * (1 - a);
        EXPECT_NEAR(static_cast<double>((px[1] >> shift) & 0xFF), straight, 1.0) << shift;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    bitmap.reset();
    GdiplusShutdown(token);
}

// GdiplusStartup is not called here. The stream is empty too, but the status must name the missing
// startup.
TEST(GdiplusBitmap, NeedsAStartedGdiplus)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    Gdiplus::Bitmap bitmap(stream);
    EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
    stream->Release();
}

}  // namespace

#include <png.h>

namespace {
// Writes the two pixels as a PNG in memory, using the same 0xAARRGGBB words with straight alpha
// that the blending test computes with.
std::vector<uint8_t> halfTransparentPng(uint32_t opaque, uint32_t half)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_BGRA;
    uint32_t pixels[2] = {opaque, half};
    png_alloc_size_t size = 0;
    // With no buffer libpng only reports the size needed; the second call does the writing.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr);
    // The second call sets size to the bytes really written, so the vector is cut to that.
    out.resize(size);
    return out;
}
}  // namespace
