// The scanner library binding and the page's BMP rows.
#include "scanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/debug.h"
#include "base/endian.h"
#include "base/format.h"
#include "module/library.h"

namespace scanrelay {

namespace {

// The flatbed's largest area in 1/1200 inch (216 x 297 mm); Lumo A3 flatbeds take A3.
constexpr int kFlatbedWidth = 10205;
constexpr int kFlatbedHeight = 14031;

// Red and blue exchanged along a row of 24-bit pixels, in place.
void exchangeRedBlue(BYTE* row, size_t pixels)
{
    // The outer bytes of each pixel trade places and the middle one stays, so the row must hold at
    // least 3 * pixels bytes; the 24-bit stride in ReadBand covers that.
    for (size_t x = 0; x < pixels; ++x) std::swap(row[3 * x], row[3 * x + 2]);
}

// Stores the export in fn, or null when the library lacks it. Required exports are chained on the
// answer; for optional ones it is ignored and the null pointer is tested at the call.
template <typename F>
bool bind(HMODULE library, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return fn != nullptr;
}

}  // namespace

std::u16string ScanLibraryPath(std::u16string_view moduleFolder, std::u16string_view prefix)
{
    // The views are copied into strings first because %s needs a terminating zero, which a
    // string_view doesn't promise.
    std::u16string path = ps::format(u"%s%slldx64.dll", std::u16string(moduleFolder).c_str(),
                                     std::u16string(prefix).c_str());
    OutputDebugStringW(u"LLDPath:");
    OutputDebugStringW(path.c_str());
    return path;
}

CScanner::~CScanner() { Unbind(); }

void CScanner::Unbind()
{
    if (!library_) return;
    // The device is closed before FreeLibrary, since close_ points into the library's own code.
    if (opened_ && close_) close_(handle_);
    opened_ = false;
    handle_ = nullptr;
    FreeLibrary(library_);
    library_ = nullptr;
}

int CScanner::InitDevmonInterfaces(LPCWSTR libraryPath)
{
    // A second call starts afresh: the device and library of an earlier binding are released
    // before library_ is overwritten.
    Unbind();
    library_ = LoadLibraryW(libraryPath);
    if (!library_) {
        OutputDebugStringW(libraryPath);
        OutputDebugStringW(u"can not init Devmon interfaces");
        return kStatusNotOpened;
    }
    // Binding order of the library's table; the callback and back-side switches are optional.
    bool ok = bind(library_, "ScanLink_Open", open_) && bind(library_, "ScanLink_Open_C", openC_) &&
              bind(library_, "ScanLink_Open_N", openN_) && bind(library_, "ScanLink_Close", close_) &&
              bind(library_, "ScanLink_SetScanParameter", setParameter_) &&
              bind(library_, "ScanLink_GetScanParameter", getParameter_) &&
              bind(library_, "ScanLink_StartScan", start_) && bind(library_, "ScanLink_AbortScan", abort_) &&
              bind(library_, "ScanLink_CancelScan", cancel_) && bind(library_, "ScanLink_ReadScanData", read_) &&
              bind(library_, "ScanLink_SetScanParameterAdj", setAdjustment_) &&
              bind(library_, "ScanLink_GetNextPushStatus", nextPush_) &&
              bind(library_, "ScanLink_GetCurScanLineNum", lineNumber_) &&
              bind(library_, "ScanLink_GetCurTransferSize", transferSize_);
    // The optional exports are looked up only once the required ones are there.
    // ScanLink_SetScanRelay decides the result as well, because DevMon_Open calls it without a
    // null test.
    if (ok) {
        bind(library_, "ScanLink_SetCallBackFun", setCallBack_);
        bind(library_, "ScanLink_SetBackRotation", backRotation_);
        ok = bind(library_, "ScanLink_SetScanRelay", setScanRelay_);
    }
    if (!ok) {
        FreeLibrary(library_);
        library_ = nullptr;
        return kStatusNotOpened;
    }
    return 0;
}

int CScanner::DevMon_Open(const char* devicePath, int openFlag, int pushScan)
{
    if (!library_) {
        OutputDebugStringW(u"error:m_hLLD = NULL");
        return kStatusNotPossible;
    }
    // An open device is closed before handle_ is overwritten. This comes ahead of the flag test,
    // so a call with open flag 0 still closes the device and then answers -1.
    if (opened_) Close();
    if (!openFlag) return kStatusNotPossible;
    int status;
    // platformC wins when both platform flags are set, and its open leaves the relay switch
    // untouched.
    if (flags_.platformC) {
        status = openC_(devicePath, &handle_);
        OutputDebugStringW(u"CScanner:: DevMon_Open_C_()");
    } else {
        status = flags_.platformN ? openN_(devicePath, &handle_) : open_(devicePath, &handle_);
        int relay = setScanRelay_(pushScan ? 1 : 0);
        // The relay switch's status counts only for a push scan whose open succeeded; a failed
        // open keeps its own status.
        if (status == 0 && pushScan) status = relay;
        OutputDebugStringW(flags_.platformN ? u"CScanner:: DevMon_Open_N_()" : u"CScanner:: DevMon_Open_()");
    }
    opened_ = status == 0;
    geometry_ = {};
    return status;
}

int CScanner::SetScanParameterEx(ScanParameters& scan)
{
    if (!library_ || !opened_) return kStatusNotOpened;
    // A configured gamma other than -1 overrides the model's value of 10 or 18. The threshold
    // works the other way: qt4410 and platformN force -1 whatever is configured.
    int gamma = flags_.defaultGamma != -1 ? flags_.defaultGamma
                : (flags_.lumoA3 || flags_.ambit || flags_.qt4410 || flags_.platformN) ? 10 : 18;
    int threshold = flags_.qt4410 || flags_.platformN ? -1 : flags_.defaultThreshold;
    ScanAdjustChannels bright{}, contrast{}, curve{};
    setAdjustment_(handle_, &bright, &contrast, &curve, static_cast<uint32_t>(gamma), threshold, 0, 0);

    int width = scan.width, height = scan.height;
    // Width and height are in 1/1200 inch. The limit is applied to local copies, so scan keeps the
    // size that was asked for.
    if (scan.source == 0 && !flags_.lumoA3) {
        width = std::min(width, kFlatbedWidth);
        height = std::min(height, kFlatbedHeight);
    }
    // left and top are in pixels at the scan resolution and are converted to 1/1200 inch: 150
    // pixels at 300 dpi become 600. A resolution of 0 gives 0 instead of a division by zero.
    int startX = scan.resolutionX ? scan.left * 1200 / scan.resolutionX : 0;
    int startY = scan.resolutionY ? scan.top * 1200 / scan.resolutionY : 0;
    int status = setParameter_(handle_, scan.resolutionX, scan.resolutionY, scan.colourMode, startX, startY,
                               startX + width, startY + height, scan.eighth, scan.source);
    if (status != 0) {
        OutputDebugStringW(ps::format(u"SetScanParameterEx fail:%d", status).c_str());
        started_ = false;
        abort_(handle_);
        return status;
    }
    uint32_t pixels = 0, lines = 0;
    status = getParameter_(handle_, &pixels, &lines);
    if (status != 0) {
        started_ = false;
        abort_(handle_);
        return status;
    }
    scan.pixelsPerLine = static_cast<int>(pixels);
    scan.lines = static_cast<int>(lines);
    int bits;
    // Only modes 0, 1 and 2 have a pixel size here; another value aborts the scan before the
    // geometry is touched.
    switch (scan.colourMode) {
    case 0: bits = 1; break;
    case 1: bits = 8; break;
    case 2: bits = 24; break;
    default:
        started_ = false;
        abort_(handle_);
        return kStatusNotPossible;
    }
    Geometry g;
    // 1/1200 inch to lines, rounded down: a height of 14031 at 300 dpi gives 3507 lines.
    g.pageLines = static_cast<int>(int64_t(scan.height) * scan.resolutionY / 1200);
    g.libraryLines = scan.lines;
    // The page keeps the smaller of the width asked for and the width the library delivers, so a
    // row never claims pixels that don't arrive.
    g.pixels = std::min(static_cast<int>(int64_t(scan.width) * scan.resolutionX / 1200), scan.pixelsPerLine);
    g.bits = bits;
    // BMP rows are padded to four bytes: 2551 pixels of 24 bits take 7653 bytes and get a stride
    // of 7656. deliveredBytes is the library's own line length, rounded up to a whole byte without
    // that padding.
    g.stride = (bits * g.pixels + 31) / 32 * 4;
    g.deliveredBytes = (bits * scan.pixelsPerLine + 7) / 8;
    g.resolution = scan.resolutionX;
    // The new geometry, with linesRead back at 0, is in place before the scan starts.
    geometry_ = g;
    start_(handle_);
    started_ = true;
    return 0;
}

size_t CScanner::BmpHeader(std::vector<BYTE>& header) const
{
    int bits = geometry_.bits;
    int bitCount = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
    // Depths below 24 bits need a palette: 2 entries for 1 bit, 256 for 8 bits. The pixels then
    // begin at byte 62 or 1078, and at 54 for 24 bits.
    uint32_t entries = bitCount < 24 ? 1u << bitCount : 0;
    // The size comes from the geometry, not from data read, so the header can be written ahead of
    // the first band.
    uint32_t imageSize = static_cast<uint32_t>(geometry_.pageLines) * static_cast<uint32_t>(geometry_.stride);
    uint32_t pixelsPerMetre = static_cast<uint32_t>(geometry_.resolution * 39.37);
    size_t length = 54 + 4 * size_t(entries);
    header.assign(length, 0);
    // BITMAPFILEHEADER
    header[0] = 'B';
    header[1] = 'M';
    ps::put_le32(&header[2], static_cast<uint32_t>(imageSize + 4 * entries + 54));  // file size
    ps::put_le32(&header[10], static_cast<uint32_t>(length));                       // pixel offset
    // BITMAPINFOHEADER
    ps::put_le32(&header[14], 40);
    ps::put_le32(&header[18], static_cast<uint32_t>(geometry_.pixels));
    ps::put_le32(&header[22], static_cast<uint32_t>(-geometry_.pageLines));  // top-down rows
    ps::put_le16(&header[26], 1);
    ps::put_le16(&header[28], static_cast<uint16_t>(bitCount));
    ps::put_le32(&header[30], 0);  // BI_RGB
    ps::put_le32(&header[34], imageSize);
    ps::put_le32(&header[38], pixelsPerMetre);
    ps::put_le32(&header[42], pixelsPerMetre);
    ps::put_le32(&header[46], entries);
    ps::put_le32(&header[50], 0);
    for (uint32_t i = 0; i < entries; ++i) {
        // An even ramp from black to white: 0 and 255 for two entries, i itself for 256. The
        // fourth byte of each entry stays 0 from assign.
        BYTE grey = static_cast<BYTE>(i * 255 / (entries - 1));
        header[54 + 4 * i] = grey;
        header[55 + 4 * i] = grey;
        header[56 + 4 * i] = grey;
    }
    return length;
}

int CScanner::ReadBand(BYTE* band, size_t bandSize, DWORD& bytes, int& percent)
{
    bytes = 0;
    if (!library_ || !opened_ || !band || bandSize == 0) return kStatusNotPossible;
    Geometry& g = geometry_;
    // Completion is answered by a call of its own after the last band, with bytes at 0 and percent
    // unchanged.
    if (g.linesRead >= g.pageLines) {
        OutputDebugStringW(u"WIA_STATUS_END_OF_MEDIA ");
        // The next sheet of the job starts from its first line again, or it would come out empty.
        g.linesRead = 0;
        return kStatusPageComplete;
    }
    size_t stride = static_cast<size_t>(g.stride);
    // Whole rows only, and no more than the page still lacks: a 65536-byte band with a stride of
    // 7656 takes 8 rows.
    size_t rows = stride ? std::min(bandSize / stride, static_cast<size_t>(g.pageLines - g.linesRead)) : 0;
    if (rows == 0) {
        started_ = false;
        abort_(handle_);
        g = {};
        return kStatusNotPossible;
    }
    // A line that fits its row is read straight into the band; only a longer one (the library delivering
    // more pixels than the page keeps) goes through a line buffer and is cut to the row.
    const size_t delivered = static_cast<size_t>(std::max(g.deliveredBytes, 0));
    std::vector<BYTE> line(delivered > stride ? delivered : 0);
    for (size_t row = 0; row < rows; ++row) {
        BYTE* out = band + row * stride;
        BYTE* into = line.empty() ? out : line.data();
        int32_t got = 0;
        int status = read_(handle_, into, static_cast<int32_t>(delivered), &got);
        // A failed line drops the whole band: bytes is still 0, so rows already read in this call
        // are not reported.
        if (status != 0) {
            started_ = false;
            abort_(handle_);
            g = {};
            return status;
        }
        // The count is held between 0 and the row's size, so neither a negative nor an oversized
        // answer can overrun the row. The rest is zeroed, which keeps an earlier band's data out
        // of short lines and padding.
        size_t take = std::min({static_cast<size_t>(std::max(got, 0)), delivered, stride});
        if (into != out) std::memcpy(out, into, take);
        std::memset(out + take, 0, stride - take);
        // The row while it is still in the cache.
        if (g.bits == 24) exchangeRedBlue(out, static_cast<size_t>(g.pixels));
    }
    bytes = static_cast<DWORD>(rows * stride);
    g.linesRead += static_cast<int>(rows);
    percent = static_cast<int>(int64_t(g.linesRead) * 100 / g.pageLines);
    return 0;
}

int CScanner::Stop()
{
    if (!opened_) return kStatusNotOpened;
    started_ = false;
    // The device stays open after either call; Close is a separate step.
    return flags_.platformN ? cancel_(handle_) : abort_(handle_);
}

int CScanner::Close()
{
    // With nothing open the answer is 0. The handle is forgotten even when the library reports a
    // failure, while the library stays loaded for another DevMon_Open.
    int status = 0;
    if (opened_ && close_) status = close_(handle_);
    opened_ = false;
    handle_ = nullptr;
    return status;
}

void CScanner::SetCallBack(pCallBackFun fn, void* receiver)
{
    // Without the optional export, or before a successful open, this does nothing, so it belongs
    // after DevMon_Open.
    if (setCallBack_ && opened_) setCallBack_(handle_, fn, receiver);
}

void CScanner::SetBackRotation(int on)
{
    if (backRotation_) backRotation_(on);
}

int CScanner::GetNextPushStatus()
{
    if (!library_ || !opened_) return kStatusNotOpened;
    return nextPush_(handle_);
}

}  // namespace scanrelay
