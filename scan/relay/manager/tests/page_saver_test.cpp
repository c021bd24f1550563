// A page as the job reads it from the library, saved through the image codecs and read back with
// ImageMagick; the types not written leave no file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/debug.h"
#include "base/endian.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "gdiplus/gdiplus.h"
#include "lldsim_support.h"
#include "page_saver.h"
#include "pdf_page_writer.h"
#include "temp_folder.h"
#include "scanner.h"

namespace scanrelay {
namespace {

using namespace scanrelay::test;

// A stream of the caller's own over another: not one over global memory, so a codec cannot borrow its
// block and reads it through Read and Seek.
class ForwardingStream final : public ps::com::Object<IStream, IID_IStream> {
public:
    // Takes a reference of its own on the inner stream, so a test may release its pointer as soon
    // as the wrapper exists.
    explicit ForwardingStream(IStream* inner) : inner_(inner) { inner_->AddRef(); }
    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override { return inner_->Read(buffer, bytes, read); }
    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override { return inner_->Write(buffer, bytes, written); }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        return inner_->Seek(move, origin, position);
    }
    HRESULT SetSize(ULARGE_INTEGER size) override { return inner_->SetSize(size); }
    HRESULT Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }

private:
    // Being private, it keeps the object off the stack: it is made with new and ends through
    // Release, which gives back the reference taken in the constructor.
    ~ForwardingStream() override { inner_->Release(); }
    IStream* inner_;
};

// Keeps one page stream at a time in stream_. colourPage and bmpPage fill it and hand out a
// borrowed pointer, so a test must not release what they return; TearDown does.
class PageSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Staged before a scanner is made, because colourPage loads the library from this folder.
        stageSim();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        CreateDirectoryW(u"C:\\Scans", nullptr);
    }
    void TearDown() override
    {
        // The page goes before GdiplusShutdown. GDI+ objects local to a test body are already
        // destroyed by now, as the shutdown requires.
        if (stream_) stream_->Release();
        GdiplusShutdown(token_);
    }

    // A colour page of 7 x 5 pixels at 75 dpi, as the job stores it: header, then bands of two rows.
    IStream* colourPage()
    {
        CScanner scanner({});
        EXPECT_EQ(scanner.InitDevmonInterfaces(kSimLibrary), 0);
        EXPECT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
        // Has to follow InitDevmonInterfaces: simPage finds its entry point only in a loaded
        // library.
        simPage(7, 5);
        ScanParameters scan{.colourMode = 2, .resolutionX = 75, .resolutionY = 75, .width = 112, .height = 80};
        EXPECT_EQ(scanner.SetScanParameterEx(scan), 0);
        // TRUE ties the memory block to the stream, so the last Release frees both. stream_ is
        // overwritten here without a release, so call this at most once in a test and before
        // bmpPage.
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK);
        std::vector<BYTE> bytes;
        scanner.BmpHeader(bytes);
        stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        // Room for two rows: 7 pixels of 3 bytes make 21, padded to 24. Five rows do not fill a
        // whole number of bands, which is why the loop writes n bytes and not the size of the
        // buffer.
        std::vector<BYTE> band(2 * 24);
        DWORD n = 0;
        int percent = 0;
        while (scanner.ReadBand(band.data(), band.size(), n, percent) == 0) stream_->Write(band.data(), n, nullptr);
        // The stream's position is left at its end, so whoever reads the page has to seek first.
        // The same holds for bmpPage.
        return stream_;
    }

    // A page stream as the job makes it: a top-down BMP of 1, 8 or 24 bits at dpi, each pixel's grey
    // level (or colour bytes red, green, blue) from `value`.
    IStream* bmpPage(int bits, int width, int height, int dpi, const std::function<uint32_t(int, int)>& value)
    {
        // Palette size: 2 entries for 1 bit, 256 for 8 bits, none for 24, where the pixels hold
        // their colour themselves.
        const int entries = bits == 24 ? 0 : 1 << bits;
        // Rows are rounded up to 4 bytes. 19 pixels of 24 bits are 456 bits: (456 + 31) / 32 = 15
        // words, or 60 bytes, of which 57 hold pixels.
        const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
        // The zero fill matters: header fields not set below stay 0, among them the compression,
        // which 0 marks as none, and the 1-bit rows are built by OR-ing into clear bytes.
        std::vector<BYTE> file(54 + 4 * entries + stride * height, 0);
        file[0] = 'B';
        file[1] = 'M';
        ps::put_le32(&file[2], static_cast<uint32_t>(file.size()));
        // Where the rows begin, behind both headers and the palette: 54 for 24 bits, 62 for 1 bit,
        // 1078 for 8 bits.
        ps::put_le32(&file[10], static_cast<uint32_t>(54 + 4 * entries));
        ps::put_le32(&file[14], 40);
        ps::put_le32(&file[18], static_cast<uint32_t>(width));
        // A negative height marks the rows as top-down. The cast keeps the two's complement bits,
        // so 7 rows are stored as 0xFFFFFFF9.
        ps::put_le32(&file[22], static_cast<uint32_t>(-height));
        ps::put_le16(&file[26], 1);
        ps::put_le16(&file[28], static_cast<uint16_t>(bits));
        // A BMP states its resolution in pixels per metre, so 300 dpi comes to about 11811. The
        // cast drops any fraction.
        ps::put_le32(&file[38], static_cast<uint32_t>(dpi * 39.37));
        ps::put_le32(&file[42], static_cast<uint32_t>(dpi * 39.37));
        ps::put_le32(&file[46], static_cast<uint32_t>(entries));
        // A grey ramp from black to white: 0 and 255 for 1 bit, and entry i equal to i for 8 bits,
        // so a pixel's index is also its grey level. The fourth byte of an entry stays 0. With no
        // entries the loop does not run, so the division is never reached with a divisor of -1.
        for (int i = 0; i < entries; ++i) std::fill_n(&file[54 + 4 * i], 3, static_cast<BYTE>(i * 255 / (entries - 1)));
        for (int y = 0; y < height; ++y) {
            BYTE* row = &file[54 + 4 * entries + stride * y];
            for (int x = 0; x < width; ++x) {
                // For 24 bits the value reads 0xRRGGBB. Its low byte is stored first, where a BMP
                // keeps blue, so 0xFF0000 is a red pixel.
                uint32_t v = value(x, y);
                // The leftmost pixel is the highest bit: pixel 10 goes into byte 1 as 0x80 >> 2,
                // or 0x20.
                if (bits == 1) row[x / 8] |= static_cast<BYTE>((v ? 0x80 : 0) >> (x % 8));
                else if (bits == 8) row[x] = static_cast<BYTE>(v);
                else row[3 * x] = static_cast<BYTE>(v), row[3 * x + 1] = static_cast<BYTE>(v >> 8), row[3 * x + 2] = static_cast<BYTE>(v >> 16);
            }
        }
        // Drops the page of an earlier call, so a pointer that call returned is no longer valid.
        if (stream_) stream_->Release();
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK);
        stream_->Write(file.data(), static_cast<ULONG>(file.size()), nullptr);
        return stream_;
    }

    // Returns what the command prints, errors included, and does not report its exit status; a
    // test that needs the status has the shell echo it. Paths go into the command unquoted, so
    // they must hold no spaces or shell characters.
    static std::string run(const std::string& command)
    {
        std::string out;
        FILE* in = popen((command + " 2>&1").c_str(), "r");
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
        pclose(in);
        return out;
    }
    static std::string host(const char16_t* windowsPath) { return ps::fs::toHostPath(windowsPath)->string(); }
    // A file that cannot be opened gives an empty string and no failure, so two missing files
    // would compare equal. Check the size before relying on a comparison.
    static std::string bytesOf(const char16_t* windowsPath)
    {
        FILE* in = std::fopen(host(windowsPath).c_str(), "rb");
        std::string out;
        char chunk[4096];
        size_t n;
        while (in && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
        if (in) std::fclose(in);
        return out;
    }

    // Gives three bytes a pixel, red first, top row first and without row padding, whatever the
    // file's own depth. Errors are discarded and leave the string short or empty, so the tests
    // check its size before indexing into it.
    static std::string readBack(const char16_t* windowsPath)
    {
        auto host = ps::fs::toHostPath(windowsPath);
        std::string out;
        FILE* in = popen(("convert " + host->string() + " -depth 8 rgb:- 2>/dev/null").c_str(), "r");
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
        pclose(in);
        return out;
    }

    // Constructed with the fixture, before SetUp copies the library, and destroyed after TearDown,
    // so it covers the whole test.
    ps::fs::ScopedTestRoot root_;
    ULONG_PTR token_ = 0;
    // Owned here: null until a page is made, and released by the next bmpPage or by TearDown.
    IStream* stream_ = nullptr;
};

TEST_F(PageSaver, ColourPngReadsBackTopRowFirstInLibraryOrder)
{
    IStream* page = colourPage();
    const char16_t* name = u"C:\\Scans\\img-000.png";
    ASSERT_EQ(SaveScanPage(page, name, PageFileType::Png, 2, PageFileType::Png), 0);
    std::string rgb = readBack(name);
    ASSERT_EQ(rgb.size(), 7u * 5 * 3);
    // Byte i of row y must be i + 3 * y, which makes the last one, i = 20 in row 4, 32. A page
    // upside down would begin with 12 instead of 0, and a red/blue exchange would begin with 2.
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 21; ++i) EXPECT_EQ(BYTE(rgb[y * 21 + i]), BYTE(i + 3 * y)) << i << "," << y;
}

TEST_F(PageSaver, TiffPagesCarryTheirTagsAndPixelsTopRowFirst)
{
    // 1 bit (black and white), 8 bits (grey) and 24 bits (colour), each 19 x 7 at 300 dpi; the red/blue
    // exchange shows in the colour page read back.
    struct Case {
        int bits;
        const char* photometric;
        // Feeds bmpPage, while expected gives the triple ImageMagick must return for the same
        // pixel. For colour the two run in opposite directions: 200 is the high byte of the value
        // and the first byte of the triple.
        std::function<uint32_t(int, int)> value;
        std::function<std::string(int, int)> expected;  // rgb triple read back
    } cases[] = {
        {1, "min-is-black", [](int x, int y) { return (x + y) % 3 == 0 ? 1u : 0u; },
         [](int x, int y) { return std::string(3, (x + y) % 3 == 0 ? '\xff' : '\0'); }},
        {8, "min-is-black", [](int x, int y) { return static_cast<uint32_t>(x * 10 + y); },
         [](int x, int y) { return std::string(3, static_cast<char>(x * 10 + y)); }},
        {24, "RGB color", [](int x, int y) { return static_cast<uint32_t>(x | (y << 8) | (200 << 16)); },
         [](int x, int y) { return std::string{static_cast<char>(200), static_cast<char>(y), static_cast<char>(x)}; }},
    };
    // Every turn saves under the same name, so the saver must also replace an existing file. The
    // 19-pixel rows need 3, 19 and 57 bytes but are stored in 4, 20 and 60, so padding taken for
    // pixels would shift the rows that follow.
    for (const auto& c : cases) {
        IStream* page = bmpPage(c.bits, 19, 7, 300, c.value);
        const char16_t* name = u"C:\\Scans\\img-000.tif";
        ASSERT_EQ(SaveScanPage(page, name, PageFileType::Tiff, 2, PageFileType::Tiff), 0) << c.bits;
        std::string info = run("tiffinfo " + host(name));
        for (const std::string& line : {std::string("Compression Scheme: LZW"), std::string("Photometric Interpretation: ") + c.photometric,
                                        std::string("Resolution: 300, 300 pixels/inch"), std::string("Page Number: 1-1"),
                                        std::string("PageName: Page 1"), std::string("Image Width: 19 Image Length: 7")})
            EXPECT_NE(info.find(line), std::string::npos) << c.bits << " " << line << "\n" << info;
        std::string rgb = readBack(name);
        ASSERT_EQ(rgb.size(), 19u * 7 * 3) << c.bits;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x) EXPECT_EQ(rgb.substr((y * 19 + x) * 3, 3), c.expected(x, y)) << c.bits << " " << x << "," << y;
    }
    // Rows past the end of the stream: refused, and no file stays.
    IStream* page = bmpPage(24, 19, 7, 300, [](int, int) { return 0u; });
    ULARGE_INTEGER shorter{};
    // The headers and one row of 60 bytes. The header still promises seven rows, so reading must
    // fail at the second.
    shorter.QuadPart = 54 + 60;
    page->SetSize(shorter);
    EXPECT_EQ(SaveScanPage(page, u"C:\\Scans\\short.tif", PageFileType::Tiff, 2, PageFileType::Tiff), -1);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Scans\\short.tif"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PageSaver, CodecPagesReadBackWithImageMagick)
{
    // The right half is grey at 8 * y. Row 29 gives 232, still within a byte, so no channel
    // carries into the next.
    IStream* page = bmpPage(24, 40, 30, 200, [](int x, int y) { return x < 20 ? 0xFF0000u : static_cast<uint32_t>(y * 0x010101 * 8); });
    struct Case {
        PageFileType type;
        const char16_t* name;
        const char* identified;
    } cases[] = {
        {PageFileType::Bmp, u"C:\\Scans\\p.bmp", "BMP3 40x30 8 sRGB"},
        {PageFileType::Jpeg, u"C:\\Scans\\p.jpg", "JPEG 40x30 75 200x200"},  // the codec's own quality
        {PageFileType::Gif, u"C:\\Scans\\p.gif", "GIF 40x30"},
    };
    for (const auto& c : cases) {
        // One stream serves all three saves, so each save must find the start of the page for
        // itself, wherever the last one left the position.
        ASSERT_EQ(SaveScanPage(page, c.name, c.type, 2, c.type), 0);
        // Asks for what each format is expected to state: size alone for GIF, quality and density
        // as well for JPEG, depth and colour space for BMP.
        const char* format = c.type == PageFileType::Gif ? "%m %wx%h" : c.type == PageFileType::Jpeg ? "%m %wx%h %Q %xx%y" : "%m %wx%h %z %[colorspace]";
        EXPECT_EQ(run(std::string("identify -units PixelsPerInch -format '") + format + "' " + host(c.name)), c.identified);
        // Red on the left, greys on the right, through each codec's loss.
        std::string rgb = readBack(c.name);
        ASSERT_EQ(rgb.size(), 40u * 30 * 3);
        // The red byte of pixel 3 in row 5, well inside the red half; the line below takes its
        // blue byte. The margins leave room for JPEG loss and the GIF palette.
        EXPECT_GT(BYTE(rgb[(5 * 40 + 3) * 3]), 240);
        EXPECT_LT(BYTE(rgb[(5 * 40 + 3) * 3 + 2]), 20);
        // The green byte of pixel 30 in row 20, where the grey is 8 * 20 = 160.
        EXPECT_NEAR(BYTE(rgb[(20 * 40 + 30) * 3 + 1]), 160, 8);
    }
    // A grey page keeps 8 bits as BMP.
    page = bmpPage(8, 9, 4, 300, [](int x, int) { return static_cast<uint32_t>(x * 20); });
    ASSERT_EQ(SaveScanPage(page, u"C:\\Scans\\g.bmp", PageFileType::Bmp, 1, PageFileType::Bmp), 0);
    EXPECT_EQ(run("identify -format '%z %[type]' " + host(u"C:\\Scans\\g.bmp")), "8 Grayscale");
}

TEST_F(PageSaver, ColourJpegFromThePageStreamEqualsTheOneFromDecodedPixels)
{
    // The codec takes a colour page's rows from the stream as they lie. Its file must be the one the
    // decoded pixels give: an odd width pads the rows, and the same page as a bottom-up file (the BMP
    // codec's) goes both ways, from a file (decoded whole) and from a stream.
    IStream* page = bmpPage(24, 41, 23, 300, [](int x, int y) {
        // The largest red is 40 * 6 = 240 and the largest green 22 * 11 = 242. Blue would reach
        // 310, so it is masked to keep it out of green. At 41 pixels a row has 123 bytes and is
        // padded to 124.
        return static_cast<uint32_t>((x * 6) << 16 | (y * 11) << 8 | ((x + y) * 5 & 0xFF));
    });
    ASSERT_EQ(SaveScanPage(page, u"C:\\Scans\\s.jpg", PageFileType::Jpeg, 2, PageFileType::Jpeg), 0);
    // BMP is lossless, so this file carries the page's exact pixels into the decoded route below.
    ASSERT_EQ(SaveScanPage(page, u"C:\\Scans\\s.bmp", PageFileType::Bmp, 2, PageFileType::Bmp), 0);
    CLSID jpeg{};
    ASSERT_TRUE(FindEncoder(u"image/jpeg", jpeg));
    Gdiplus::Bitmap decoded(u"C:\\Scans\\s.bmp");
    // Saved without encoder parameters, so at the codec's default quality. The files can match
    // only if SaveScanPage uses the same settings for a JPEG.
    ASSERT_EQ(decoded.Save(u"C:\\Scans\\d.jpg", &jpeg), Gdiplus::Ok);
    const std::string fromPixels = bytesOf(u"C:\\Scans\\d.jpg");
    // Guards the comparisons below, which would also hold between two empty strings.
    ASSERT_GT(fromPixels.size(), 100u);
    EXPECT_EQ(bytesOf(u"C:\\Scans\\s.jpg"), fromPixels);
    const std::string bottomUp = bytesOf(u"C:\\Scans\\s.bmp");
    ASSERT_GT(ps::le32(reinterpret_cast<const BYTE*>(bottomUp.data()) + 22), 0u);
    // A second stream next to the fixture's page, owned by this test and released by hand.
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    stream->Write(bottomUp.data(), static_cast<ULONG>(bottomUp.size()), nullptr);
    EXPECT_EQ(SaveScanPage(stream, u"C:\\Scans\\b.jpg", PageFileType::Jpeg, 2, PageFileType::Jpeg), 0);
    EXPECT_EQ(bytesOf(u"C:\\Scans\\b.jpg"), fromPixels);
    // A stream not over global memory gives its rows through Read.
    IStream* forwarding = new ForwardingStream(stream);
    // The wrapper now holds the last reference, so its own Release further down frees this stream
    // too.
    stream->Release();
    EXPECT_EQ(SaveScanPage(forwarding, u"C:\\Scans\\f.jpg", PageFileType::Jpeg, 2, PageFileType::Jpeg), 0);
    forwarding->Release();
    EXPECT_EQ(bytesOf(u"C:\\Scans\\f.jpg"), fromPixels);
}

TEST_F(PageSaver, OnePagePdfFollowsItsLayoutByteForByte)
{
    // 300 dpi A4 colour: cx 595, cy 841, content length 32, 11 cross-reference entries, JPEG quality 65.
    IStream* page = bmpPage(24, 2480, 3507, 300, [](int x, int y) { return x < 1240 ? 0x2040C0u : (y < 1700 ? 0xFFFFFFu : 0u); });
    // The page box comes from pixels * 72 / dpi with the fraction cut off: 2480 gives 595.2, so
    // 595, and 3507 gives 841.68, so 841.
    const char16_t* name = u"C:\\Scans\\img-000.pdf";
    ASSERT_EQ(SaveScanPage(page, name, PageFileType::Pdf, 2, PageFileType::Pdf), 0);
    std::string pdf = bytesOf(name);
    // Everything up to the image's length is fixed text. Object 6, the page tree, is absent
    // because it comes after the image. The content length of 32 is 31 characters from q to Q plus
    // the carriage return before endstream.
    const std::string head =
        "%PDF-1.3 \r1 0 obj\rendobj\r2 0 obj\r<<\r/Type /Catalog\r/Pages 6 0 R\r>>\rendobj\r3 0 obj\rendobj\r"
        "4 0 obj\rendobj\r5 0 obj\r<</Creator()/Title()/Author()/Subject(image)/Producer(Ruzu Vuze Dovurez)>>\rendobj\r"
        "7 0 obj\r<<\r/Length 8 0 R\r>>\rstream\r\nq\r595 0 0 841 0 0 cm \r/im1 Do\rQ\rendstream\rendobj\r"
        "8 0 obj\r32\rendobj\r"
        "9 0 obj\r<<\r/Type /Page\r/Parent 6 0 R\r/Resources <<\r/XObject <<\r/im1 10 0 R \r>>\r/ProcSet [/PDF /ImageC]\r>>\r"
        "/Contents [ 7 0 R ]\r/MediaBox [ 0 0 595 841 ]\r>>\rendobj\r"
        "10 0 obj\r<<\r/Type /XObject\r/Subtype /Image\r/Name /im1\r/Width 2480\r/Height 3507\r/Filter /DCTDecode\r"
        "/BitsPerComponent 8\r/ColorSpace /DeviceRGB \r/Length ";
    ASSERT_EQ(pdf.substr(0, head.size()), head);
    size_t lengthEnd = pdf.find('\r', head.size());
    // The JPEG's size is not known beforehand, so it is read from the file. The cut below and the
    // place of object 6 depend on it, and a wrong length shows up as a mismatch in the tail.
    const size_t jpegLength = std::stoul(pdf.substr(head.size(), lengthEnd - head.size()));
    const std::string streamStart = "\r>>\rstream\r\n";
    ASSERT_EQ(pdf.substr(lengthEnd, streamStart.size()), streamStart);
    const size_t jpegAt = lengthEnd + streamStart.size();
    std::string jpeg = pdf.substr(jpegAt, jpegLength);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    std::string tail = pdf.substr(jpegAt + jpegLength);
    // Object 6 starts directly behind the image's closing words, so its place is added up and not
    // searched for through the JPEG's bytes.
    const size_t six = jpegAt + jpegLength + std::string("\rendstream\rendobj\r").size();
    // Gives an object's place as the ten digits of a cross-reference entry. The other objects
    // begin ahead of the image data, so the first match is the object itself. The buffer holds the
    // digits and a terminator.
    auto offset = [&](const std::string& marker) {
        size_t at = marker == "6 0 obj" ? six : pdf.find(marker);
        char text[11];
        std::snprintf(text, sizeof text, "%010zu", at);
        return std::string(text);
    };
    std::string expectedTail = "\rendstream\rendobj\r6 0 obj\r<<\r/Kids [9 0 R ]\r/Count 1\r/Type /Pages\r/MediaBox [ 0 0 595 841 ]\r>>\rendobj\r"
                               "xref\r0 11\r0000000000 65535 f \r";
    // Entries run by object number and not by place in the file, so the offset for 6 is larger
    // than the one for 10. Ten digits and the ten characters added here make the 20 bytes an entry
    // must have.
    for (const char* object : {"1 0 obj", "2 0 obj", "3 0 obj", "4 0 obj", "5 0 obj", "6 0 obj", "7 0 obj", "8 0 obj", "9 0 obj", "10 0 obj"})
        expectedTail += offset(object) + " 00000 n \r";
    expectedTail += "trailer\r<<\r/Size 11\r/Root 2 0 R\r/Info 5 0 R\r>>\rstartxref\r" + std::to_string(pdf.find("xref\r0 11")) + "\r%%EOF\r";
    EXPECT_EQ(tail, expectedTail);
    // The outside tools: the JPEG's quality, qpdf's check (the empty objects 1, 3 and 4 draw warnings only)
    // and one image.
    std::string jpegFile = root_.host().string() + "/page.jpg";
    FILE* out = std::fopen(jpegFile.c_str(), "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), out);
    std::fclose(out);
    EXPECT_EQ(run("identify -format '%Q %wx%h' " + jpegFile), "65 2480x3507");
    std::string check = run("qpdf --check " + host(name));
    EXPECT_EQ(check.find("ERROR"), std::string::npos) << check;
    EXPECT_NE(check.find("qpdf: operation succeeded with warnings"), std::string::npos) << check;
    std::string images = run("pdfimages -list " + host(name));
    EXPECT_NE(images.find("1     0 image    2480  3507  rgb     3   8  jpeg"), std::string::npos) << images;
}

TEST_F(PageSaver, OnePagePdfOfABilevelPageHoldsItsRowsTopDown)
{
    // 2481 pixels wide: 311 bytes a row, rows top to bottom without the BMP's alignment.
    IStream* page = bmpPage(1, 2481, 5, 300, [](int x, int y) { return (x == y || x == 2480) ? 1u : 0u; });
    const char16_t* name = u"C:\\Scans\\bw.pdf";
    ASSERT_EQ(SaveScanPage(page, name, PageFileType::Pdf, 0, PageFileType::Pdf), 0) << ps::debug::contents();
    std::string pdf = bytesOf(name);
    // The length is 5 rows of 311 bytes. The BMP's rows take 312, so one padding byte a row has to
    // go. No filter is named between height and bit depth, as it is for a colour page, so the
    // samples can be read directly.
    const std::string head = "/Width 2481\r/Height 5\r/BitsPerComponent 1\r/ColorSpace /DeviceGray\r/Length 1555\r>>\rstream\r\n";
    size_t at = pdf.find(head);
    ASSERT_NE(at, std::string::npos) << pdf.substr(0, 900);
    EXPECT_NE(pdf.find("/ProcSet [/PDF /ImageB]\r>>\r/Contents [ 7 0 R  ]\r>>\rendobj\r"), std::string::npos);
    std::string samples = pdf.substr(at + head.size(), 1555);
    for (int y = 0; y < 5; ++y) {
        // Row 0 gives 0x80 and row 4 gives 0x08. Rows written bottom-up would give them in
        // reverse, and inverted bits would fail on each row.
        EXPECT_EQ(BYTE(samples[y * 311]), 0x80 >> y) << y;  // the diagonal's pixel in the first byte
        EXPECT_EQ(BYTE(samples[y * 311 + 310]), 0x80) << y;  // the last column, pixel 2480
    }
    EXPECT_EQ(pdf.substr(at + head.size() + 1555, 18), "\rendstream\rendobj\r");
    std::string check = run("qpdf --check " + host(name));
    EXPECT_EQ(check.find("ERROR"), std::string::npos) << check;
    EXPECT_NE(check.find("qpdf: operation succeeded with warnings"), std::string::npos) << check;
    EXPECT_NE(run("pdfimages -list " + host(name)).find("2481     5  gray    1   1  image"), std::string::npos);
    // The JPEG quality by resolution. writes no page.
    EXPECT_EQ(PdfJpegQuality(75), 91);
    EXPECT_EQ(PdfJpegQuality(150), 82);
    EXPECT_EQ(PdfJpegQuality(200), 76);
    EXPECT_EQ(PdfJpegQuality(600), 30);
}

TEST_F(PageSaver, CodecLookupIsByExactMimeType)
{
    CLSID clsid{};
    EXPECT_TRUE(FindEncoder(u"image/png", clsid));
    // The comparison is case-sensitive, so callers must pass the type in lower case.
    EXPECT_FALSE(FindEncoder(u"image/PNG", clsid));
    for (const char16_t* mime : {u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff"})
        EXPECT_TRUE(FindEncoder(mime, clsid));
    // GDI+ has no encoder for WMF; such a page is written by another route, through an EMF.
    EXPECT_FALSE(FindEncoder(u"image/wmf", clsid));
    EXPECT_FALSE(FindEncoder(u"", clsid));
    EXPECT_EQ(CodecMimeType(PageFileType::Tiff), u"image/tiff");
    EXPECT_EQ(CodecMimeType(PageFileType::Pdf), u"");
}

TEST_F(PageSaver, UnwrittenPagesLeaveNoFile)
{
    IStream* page = colourPage();
    struct Case {
        // The format asked for this file, which can differ from the format of the job it belongs
        // to, as in the first two rows.
        PageFileType type;
        int colour;
        PageFileType job;
    } cases[] = {
        {PageFileType::Doc, 2, PageFileType::Pdf}, {PageFileType::Txt, 2, PageFileType::Pdf},
        {PageFileType::Ofd, 2, PageFileType::Ofd},
        {PageFileType::Pdf, 2, PageFileType::Pdf},  // a 4-bit page: no page written
    };
    IStream* fourBits = nullptr;
    for (const auto& c : cases) {
        // Switches to a page of its own for the last row. The colour page is not restored, so a
        // row added after this one would get the 4-bit page as well.
        if (c.type == PageFileType::Pdf) {
            std::vector<BYTE> bmp(54 + 64 + 8, 0);
            // The rows start at 118: 54 bytes of headers and 16 palette entries of 4 bytes. Values
            // below 256 need only the low byte of their field.
            bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 4, bmp[22] = 4, bmp[26] = 1, bmp[28] = 4, bmp[10] = 118;
            // 0x2E23, low byte first, is 11811 pixels per metre, or 300 dpi.
            bmp[38] = bmp[42] = 0x23, bmp[39] = bmp[43] = 0x2E;
            CreateStreamOnHGlobal(nullptr, TRUE, &fourBits);
            fourBits->Write(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
            page = fourBits;
        }
        const char16_t* name = u"C:\\Scans\\claimed.out";
        // The name is claimed by an empty file first, so the saver has to delete a file it did not
        // create. CREATE_NEW also fails if the previous turn left one behind.
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Opened with no sharing, so it must be closed before the saver can open or delete the
        // file.
        CloseHandle(file);
        EXPECT_EQ(SaveScanPage(page, name, c.type, c.colour, c.job), -1) << static_cast<int>(c.type);
        EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << static_cast<int>(c.type);
    }
    if (fourBits) fourBits->Release();
    EXPECT_EQ(SaveScanPage(nullptr, u"C:\\Scans\\x.png", PageFileType::Png, 2, PageFileType::Png), -1);
}

}  // namespace
TEST_F(PageSaver, MetafilePagesHoldTheBitmapInOneStretchedDibRecord)
{
    // An EMF of header, one EMR_STRETCHDIBITS of the page in its own bit count, and the end record.
    struct Case {
        int bits;
        uint32_t palette;  // entries after the info header
    } cases[] = {{24, 0}, {8, 256}, {1, 2}};
    for (const auto& c : cases) {
        // White is a different value at each depth: a full colour, palette index 255 or palette
        // index 1.
        IStream* page = bmpPage(c.bits, 40, 30, 200, [&](int x, int) { return x < 20 ? 0u : c.bits == 24 ? 0xFFFFFFu : c.bits == 8 ? 255u : 1u; });
        ASSERT_EQ(SaveScanPage(page, u"C:\\Scans\\p.emf", PageFileType::Emf, 2, PageFileType::Emf), 0) << c.bits;
        std::string emf = bytesOf(u"C:\\Scans\\p.emf");
        const auto* b = reinterpret_cast<const BYTE*>(emf.data());
        // The least that can hold a 108-byte header, the record's 80 fixed bytes, a 40-byte info
        // header and the 20-byte end record, so the reads below stay inside the data.
        ASSERT_GT(emf.size(), 108u + 80 + 40 + 20);
        EXPECT_EQ(ps::le32(b), 1u);                   // EMR_HEADER
        EXPECT_EQ(ps::le32(b + 40), 0x464D4520u);     // " EMF"
        EXPECT_EQ(ps::le32(b + 48), emf.size());      // the file's bytes
        EXPECT_EQ(ps::le32(b + 52), 3u);              // records
        // The bounds include their last pixel, so 40 x 30 ends at 39 and 29.
        EXPECT_EQ(ps::le32(b + 16), 39u);             // bounds: the page at its own size
        EXPECT_EQ(ps::le32(b + 20), 29u);
        // Each record keeps its size at byte 4; adding it leads to the next. The end record is
        // reached the same way.
        const BYTE* dib = b + ps::le32(b + 4);
        EXPECT_EQ(ps::le32(dib), 81u);                // EMR_STRETCHDIBITS
        EXPECT_EQ(ps::le32(dib + 68), 0x00CC0020u);   // SRCCOPY
        EXPECT_EQ(ps::le32(dib + 72), 40u);
        EXPECT_EQ(ps::le32(dib + 76), 30u);
        // The offset counts from the start of the record, not of the file.
        const BYTE* info = dib + ps::le32(dib + 48);
        // The info header and its palette: 40 bytes for 24 bits, 1064 for 8 bits, 48 for 1 bit.
        EXPECT_EQ(ps::le32(dib + 52), 40 + 4 * c.palette);
        EXPECT_EQ(ps::le16(info + 14), c.bits);
        // bmpPage stores -30, so the saver must have turned the page over, rows and sign together.
        EXPECT_EQ(static_cast<int32_t>(ps::le32(info + 8)), 30);  // bottom-up
        const BYTE* eof = dib + ps::le32(dib + 4);
        EXPECT_EQ(ps::le32(eof), 14u);                // EMR_EOF
        // The end record is 20 bytes, and nothing may follow it.
        EXPECT_EQ(eof + 20, b + emf.size());
    }
}

TEST_F(PageSaver, WmfPageIsReadByLibwmf)
{
    // A colour page as WMF through a temporary EMF: libwmf draws it, black on the left, red on the right.
    IStream* page = bmpPage(24, 40, 30, 200, [](int x, int) { return x < 20 ? 0u : 0xFF0000u; });
    ASSERT_EQ(SaveScanPage(page, u"C:\\Scans\\p.wmf", PageFileType::Wmf, 2, PageFileType::Wmf), 0);
    std::string wmf = bytesOf(u"C:\\Scans\\p.wmf");
    ASSERT_GT(wmf.size(), 22u);
    EXPECT_EQ(ps::le32(wmf.data()), 0x9AC6CDD7u);  // placeable
    std::string png = host(u"C:\\Scans") + "/p.png";
    // The command discards its own output, so only the exit status comes back; the redirection
    // that run adds applies to echo alone.
    EXPECT_EQ(run("wmf2gd -t png -o " + png + " " + host(u"C:\\Scans\\p.wmf") + " >/dev/null 2>&1; echo $?"), "0\n");
    // 40 x 30 units at 96 to the inch, drawn at libwmf's 72 dots per inch.
    EXPECT_EQ(run("identify -format '%w %h %[fx:round(p{5,11}.r)]%[fx:round(p{27,11}.r)]%[fx:round(p{27,11}.g)]' " + png),
              "31 23 010");
    // The temporary EMF is gone.
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((ProcessTempFolder() + u"ScanToUtil*").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);

    // A 32-bit page is no format the metafile path draws: -41, and no file.
    std::vector<BYTE> bmp(54 + 4 * 4 * 4, 0x80);
    // Clears only the headers; the 4 x 4 pixels of 4 bytes keep 0x80.
    std::fill_n(bmp.begin(), 54, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 4, bmp[22] = 4, bmp[26] = 1, bmp[28] = 32;
    ps::put_le32(&bmp[2], static_cast<uint32_t>(bmp.size()));
    IStream* deep = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &deep);
    deep->Write(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
    // Unlike the pages refused with -1 above, this status has to reach the caller as -41.
    EXPECT_EQ(SaveScanPage(deep, u"C:\\Scans\\q.emf", PageFileType::Emf, 2, PageFileType::Emf), -41);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Scans\\q.emf"), INVALID_FILE_ATTRIBUTES);
    deep->Release();
}

}  // namespace
