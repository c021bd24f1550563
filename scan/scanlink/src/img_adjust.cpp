// CImgAdjust, Adjust_InLLD and ImgSharp.
#include "img_adjust.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debug_print.h"
#include "module/library.h"
#include "settings.h"
#include "switches.h"

namespace {

// Corrects scanned pixels in place, mostly through a separate image library loaded at run time.
// CImgAdjust loads that library from this module's own folder and looks up each function by name
// at the time of the call. Adjust_InLLD runs the corrections in a fixed order and stops at the
// first nonzero result; ImgSharp needs no library and paints page margins white. The two codes
// here report a library that is not loaded and a function it lacks, beside the results of the
// library itself.
constexpr int32_t kNotLoaded = 4;
constexpr int32_t kMissing = 5;

ST_RGBVALUE channels(const ScanAdjustChannels& c) { return {c.all, c.r, c.g, c.b}; }

bool any(const ScanAdjustChannels& c) { return c.all || c.r || c.g || c.b; }

}  // namespace

CImgAdjust::CImgAdjust()
{
    std::u16string module = scanlink::ownModulePath();
    size_t slash = module.find_last_of(u'\\');
    // The folder keeps its trailing backslash, so the file name can be appended directly:
    // "C:\scan\a.dll" gives "C:\scan\".
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : module.substr(0, slash + 1);
    scanlink::Config config = scanlink::Config::find();
    std::u16string prefix = config.text(u"TWAIN", u"File Prefix");
    DebugPrintA("the image effect dll path is %s", scanlink::utf8(folder).c_str());
    DebugPrintA("the ini path is %s", scanlink::utf8(config.path()).c_str());
    std::u16string path = folder + prefix + u"imgTunerx64.dll";
    DebugPrintA("the image effect dll path is %s", scanlink::utf8(path).c_str());
    // Without a folder the load is skipped, because a bare file name would send the loader along
    // its search path. A failed load does not fail the constructor; it shows up later as
    // kNotLoaded from each call.
    m_hModule = folder.empty() ? nullptr : LoadLibraryW(path.c_str());
    if (!m_hModule) DebugPrintA("load ImgTuner.dll fail!");
}

CImgAdjust::~CImgAdjust()
{
    if (m_hModule) FreeLibrary(m_hModule);
}

// Writes failure only when it returns null, so callers start it at 0 and return it in place of the
// library's result.
template <class Fn>
Fn CImgAdjust::bind(const char* name, int32_t& failure) const
{
    if (!m_hModule) {
        failure = kNotLoaded;
        return nullptr;
    }
    auto fn = reinterpret_cast<Fn>(GetProcAddress(m_hModule, name));
    if (!fn) failure = kMissing;
    return fn;
}

int32_t CImgAdjust::ChangeGamma(ST_IMG img, uint8_t* pixels, float gamma)
{
    int32_t failure = 0;
    auto fn = bind<PFN_ChangeGamma>("ChangeGamma", failure);
    return fn ? fn(img, pixels, gamma) : failure;
}

int32_t CImgAdjust::Change_BrightAndConsent(ST_IMG img, uint8_t* pixels, ScanAdjustChannels bright, ScanAdjustChannels contrast)
{
    int32_t failure = 0;
    auto fn = bind<PFN_Change_BrightAndConsent>("Change_BrightAndConsent", failure);
    return fn ? fn(img, pixels, channels(bright), channels(contrast)) : failure;
}

int32_t CImgAdjust::ColorCurse_Ajust(ST_IMG img, uint8_t* pixels, ScanAdjustChannels curve)
{
    int32_t failure = 0;
    auto fn = bind<PFN_ColorCurse_Ajust>("ColorCurse_Ajust", failure);
    return fn ? fn(img, pixels, channels(curve)) : failure;
}

int32_t CImgAdjust::CorrectFading(ST_IMG img, uint8_t* pixels, int32_t fade)
{
    int32_t failure = 0;
    auto fn = bind<PFN_CorrectFading>("CorrectFading", failure);
    return fn ? fn(img, pixels, fade) : failure;
}

int32_t CImgAdjust::Descreen(ST_IMG img, uint8_t* pixels)
{
    int32_t failure = 0;
    auto fn = bind<PFN_Descreen>("Descreen", failure);
    return fn ? fn(img, pixels) : failure;
}

int32_t CImgAdjust::ChangeThreshold(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t threshold)
{
    int32_t failure = 0;
    auto fn = bind<PFN_ChangeThreshold>("ChangeThreshold", failure);
    return fn ? fn(src, srcPixels, dst, dstPixels, threshold) : failure;
}

int32_t CImgAdjust::ChangeHalftone(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, bool secondMatrix)
{
    int32_t failure = 0;
    auto fn = bind<PFN_ChangeHalftone>("ChangeHalftone", failure);
    // The library function takes the matrix choice as a number, so the bool becomes 1 or 0.
    return fn ? fn(src, srcPixels, dst, dstPixels, secondMatrix ? 1 : 0) : failure;
}

// Needs non-null img. An error in a later step leaves the changes of the earlier ones in the
// pixels.
int32_t Adjust_InLLD(CImgAdjust& binding, int32_t colorMode, ST_IMG* img, uint8_t* pixels, const ScanAdjustParam& adjust)
{
    if (colorMode == 0) {
        // The library's grey tone curve comes with a 1.0 gamma step, except before a halftone and on
        // platform L, whose device applies its own.
        if (!g_bIsPlatformL && adjust.threshold != -1) {
            if (int32_t r = binding.ChangeGamma(*img, pixels, 1.0f); r != 0) return r;
        }
        // The 1-bit result goes into the same buffer as its source. Its rows are rounded up to
        // whole bytes: a width of 100 gives (100 + 7) / 8 = 13 bytes.
        ST_IMG result = *img;
        result.iBitCount = 1;
        result.iLineBytes = (img->iWidth + 7) / 8;
        // A threshold of -1 is not a level but the request for a halftone.
        int32_t r = adjust.threshold == -1 ? binding.ChangeHalftone(*img, pixels, result, pixels, g_bIsPlatformN)
                                           : binding.ChangeThreshold(*img, pixels, result, pixels, adjust.threshold);
        // The caller's description changes to 1 bit only after success; on an error *img still
        // describes the old format.
        if (r != 0) return r;
        *img = result;
        return 0;
    }
    if (adjust.descreen != 0) {
        if (int32_t r = binding.Descreen(*img, pixels); r != 0) return r;
    }
    // Gamma is held in tenths: 10 means 1.0 and needs no step, 18 is passed on as 1.8.
    if (adjust.gamma != 10) {
        if (int32_t r = binding.ChangeGamma(*img, pixels, static_cast<float>(adjust.gamma) / 10.0f); r != 0) {
            DebugPrintA("gamma error");
            return r;
        }
    }
    if (colorMode == 2 && adjust.fade != 0) {
        if (int32_t r = binding.CorrectFading(*img, pixels, static_cast<int32_t>(adjust.fade)); r != 0) return r;
    }
    if (any(adjust.curve)) {
        if (int32_t r = binding.ColorCurse_Ajust(*img, pixels, adjust.curve); r != 0) return r;
    }
    // One call handles both settings, so either being nonzero sends both.
    if (any(adjust.bright) || any(adjust.contrast)) return binding.Change_BrightAndConsent(*img, pixels, adjust.bright, adjust.contrast);
    return 0;
}

// Works on a strip of a page: r is the page row of the strip's first row and n the page's row
// count, so a page can be treated piece by piece. Returns 1 for null pixels, otherwise 0.
int32_t ImgSharp(const ST_IMG& img, uint8_t* pixels, const SharpMargins& margins, int32_t r, int32_t n)
{
    if (!pixels) return 1;
    const int32_t h = std::max(img.iHeight, 0);
    if (h == 0 || img.iLineBytes <= 0) return 0;
    auto whitenRows = [&](int32_t first, int32_t count) {
        std::memset(pixels + size_t(first) * img.iLineBytes, 0xFF, size_t(count) * img.iLineBytes);
    };
    // Counts the strip rows still inside the top margin: with a margin of 50 and r = 30, the first
    // 20 rows turn white.
    int32_t t = r < margins.top ? std::min(margins.top - r, h) : 0;
    if (t > 0) whitenRows(0, t);
    if (t == h) return 0;
    int64_t bottomStart = int64_t(n) - margins.bottom;
    // Counts the rows reaching into the bottom margin. With n = 1000, a margin of 40, r = 930 and
    // h = 64, the strip ends at 994 and the margin starts at 960, so 930 + 64 + 40 - 1000 = 34
    // rows turn white.
    int32_t b = int64_t(r) + h >= bottomStart ? static_cast<int32_t>(std::min<int64_t>(int64_t(r) + h + margins.bottom - n, h)) : 0;
    b = std::max(b, 0);
    if (b > 0) whitenRows(h - b, b);
    // No row is left between the two margins, so the side margins have nothing to do.
    if (b == h || t + b >= h) return 0;
    // Margins from the caller may pass the row: they are kept within it.
    const int32_t width = std::max(img.iWidth, 0);
    const int32_t left = std::clamp(margins.left, 0, width);
    const int32_t right = std::clamp(margins.right, 0, width);
    const int64_t rowBytes = int64_t(width) * img.iBitCount / 8;
    // Limits side writes to real pixels within the row, leaving any padding after them untouched.
    const int64_t usable = std::min<int64_t>(rowBytes, img.iLineBytes);
    const int64_t leftBytes = std::min<int64_t>(int64_t(left) * img.iBitCount / 8, usable);
    // At width 100, 24 bits and a right margin of 10, whitening starts at byte 90 * 24 / 8 = 270
    // and covers 30 bytes. At 1 bit per pixel the start is rounded down to a whole byte.
    const int64_t rightStart = std::clamp<int64_t>(int64_t(width - right) * img.iBitCount / 8, 0, usable);
    for (int32_t y = t; y < h - b; ++y) {
        uint8_t* row = pixels + size_t(y) * img.iLineBytes;
        if (left != 0) std::memset(row, 0xFF, size_t(leftBytes));
        if (right != 0) std::memset(row + rightStart, 0xFF, size_t(usable - rightStart));
    }
    return 0;
}
