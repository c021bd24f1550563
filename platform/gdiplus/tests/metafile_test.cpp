// Metafiles: recording a DrawImage into an EMF, its handle, and its conversion into a Windows metafile.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "gdiplus/gdiplus.h"
#include "ole/objbase.h"

namespace {

// Exercises metafile recording from end to end on a tiny BMP held in a memory stream. The fixture
// starts GDI+ and builds the stream before each test, and the tests make their page bitmap from
// it. They then record drawings through a Graphics, compare the resulting handle with the file on
// disk, convert it to a Windows metafile, and check which colour matrices and drawing targets are
// refused.
class Metafiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        // A 2 x 2 colour BMP, bottom-up.
        std::vector<BYTE> bmp(54 + 2 * 8, 0x40);
        // Clears the headers only, which leaves the 16 pixel bytes at 0x40.
        std::fill_n(bmp.begin(), 54, 0);
        // The fields are little-endian and these values fit one byte, so setting the low byte is
        // enough: pixels at offset 54, a 40-byte info header, 2 by 2, one plane, 24 bits.
        bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 2, bmp[26] = 1, bmp[28] = 24;
        ps::put_le32(&bmp[2], static_cast<uint32_t>(bmp.size()));
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK);
        stream_->Write(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
        LARGE_INTEGER zero{};
        // Writing left the position at the end; the bitmap is read from the current position, so
        // it has to go back to the start.
        stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    void TearDown() override
    {
        stream_->Release();
        GdiplusShutdown(token_);
    }
    std::string fileBytes(const char16_t* name) const
    {
        std::ifstream in(*ps::fs::toHostPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A fixture member, so it outlives TearDown and the metafiles local to a test body.
    ps::fs::ScopedTestRoot root_;
    ULONG_PTR token_ = 0;
    IStream* stream_ = nullptr;
};

TEST_F(Metafiles, HandleHoldsTheRecordedFileAndConvertsIntoAWindowsMetafile)
{
    Gdiplus::Bitmap page(stream_);
    ASSERT_EQ(page.GetLastStatus(), Gdiplus::Ok);
    Gdiplus::Metafile metafile(u"C:\\page.emf", nullptr, Gdiplus::EmfTypeEmfPlusDual);
    ASSERT_EQ(metafile.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(metafile.GetHENHMETAFILE(), nullptr);  // still recording
    {
        // The inner scope matters: destroying the Graphics ends the recording, and only then does
        // the metafile give out its handle.
        Gdiplus::Graphics graphics(&metafile);
        EXPECT_EQ(graphics.DrawImage(&page, 0, 0), Gdiplus::Ok);
    }
    HENHMETAFILE emf = metafile.GetHENHMETAFILE();
    ASSERT_NE(emf, nullptr);
    const std::string file = fileBytes(u"C:\\page.emf");
    // With no buffer the call answers the size needed, which must equal the length of the file on
    // disk.
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    ASSERT_EQ(size, file.size());
    std::vector<BYTE> bits(size);
    EXPECT_EQ(GetEnhMetaFileBits(emf, size, bits.data()), size);
    EXPECT_EQ(std::string(bits.begin(), bits.end()), file);

    const UINT wmfSize = Gdiplus::Metafile::EmfToWmfBits(emf, 0, nullptr);
    // Placeable header, header, map mode, window origin and extent, the DIB record (28 bytes, 40 of info
    // header, 2 rows of 8 bytes), end.
    EXPECT_EQ(wmfSize, 22u + 18 + 8 + 10 + 10 + 28 + 40 + 16 + 6);
    std::vector<BYTE> wmf(wmfSize);
    // Cleared first, so that the error checked below can only come from the call under test.
    SetLastError(0);
    // A buffer one byte too small is refused outright with 0, not filled in part.
    EXPECT_EQ(Gdiplus::Metafile::EmfToWmfBits(emf, wmfSize - 1, wmf.data()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Gdiplus::Metafile::EmfToWmfBits(emf, wmfSize, wmf.data()), wmfSize);
    EXPECT_EQ(ps::le32(wmf.data()), 0x9AC6CDD7u);
    // The count leaves out the 22-byte placeable header: (158 - 22) / 2 = 68 words.
    EXPECT_EQ(ps::le32(wmf.data() + 22 + 6), (wmfSize - 22) / 2);  // the file size in words
    EXPECT_EQ(ps::le16(wmf.data() + wmfSize - 2), 0u);              // META_EOF

    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    SetLastError(0);
    // The handle died with the first delete, so both a second delete and a conversion must report
    // it as invalid.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(Gdiplus::Metafile::EmfToWmfBits(emf, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Metafiles, OnlyTheIdentityColourMatrixIsDrawn)
{
    Gdiplus::Bitmap page(stream_);
    Gdiplus::Metafile metafile(u"C:\\page.emf", nullptr);
    Gdiplus::Graphics graphics(&metafile);
    Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    EXPECT_EQ(attributes.SetColorMatrix(nullptr), Gdiplus::InvalidParameter);
    // Halving a single diagonal entry is enough to make the matrix something other than the
    // identity.
    matrix.m[0][0] = 0.5f;
    ASSERT_EQ(attributes.SetColorMatrix(&matrix), Gdiplus::Ok);
    const Gdiplus::Rect all(0, 0, 2, 2);
    EXPECT_EQ(graphics.DrawImage(&page, all, 0, 0, 2, 2, Gdiplus::UnitPixel, &attributes), Gdiplus::NotImplemented);
    matrix.m[0][0] = 1.0f;
    // Set again after the change, so the test does not depend on whether the attributes copy the
    // matrix.
    ASSERT_EQ(attributes.SetColorMatrix(&matrix), Gdiplus::Ok);
    EXPECT_EQ(graphics.DrawImage(&page, all, 0, 0, 2, 2, Gdiplus::UnitPixel, &attributes), Gdiplus::Ok);
}

TEST_F(Metafiles, GraphicsDrawsOnlyIntoARecordingMetafile)
{
    Gdiplus::Bitmap page(stream_);
    Gdiplus::Graphics onBitmap(&page);
    EXPECT_EQ(onBitmap.GetLastStatus(), Gdiplus::NotImplemented);
    Gdiplus::Graphics onNothing(static_cast<Gdiplus::Image*>(nullptr));
    EXPECT_EQ(onNothing.GetLastStatus(), Gdiplus::InvalidParameter);
    // This Graphics draws nothing, yet its end closes the recording, so the second one finds the
    // metafile in the wrong state.
    Gdiplus::Metafile recorded(u"C:\\once.emf", nullptr);
    { Gdiplus::Graphics first(&recorded); }
    Gdiplus::Graphics second(&recorded);
    EXPECT_EQ(second.GetLastStatus(), Gdiplus::WrongState);
    // A file that cannot be made.
    Gdiplus::Metafile nowhere(u"C:\\missing\\page.emf", nullptr);
    // The directory does not exist, so the constructor fails with a Win32 error and the cause is
    // left in GetLastError.
    EXPECT_EQ(nowhere.GetLastStatus(), Gdiplus::Win32Error);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
