// The page adjustment pipeline: the image library bound by name at every call, the order and
// conditions of its steps, and the whitening of the page margins.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "imgtuner/imgtuner.h"
#include "scanlink/scanlink.h"

struct ScanAdjustParam {
    ScanAdjustChannels bright{};
    ScanAdjustChannels contrast{};
    ScanAdjustChannels curve{};
    uint32_t gamma = 10;     // gamma × 10; 10: no gamma step
    int32_t threshold = 128; // -1: halftone
    uint32_t descreen = 0;
    uint32_t fade = 0;

    // What SetScanParameterAdj hands over: a null channel set keeps the one held.
    void take(const ScanAdjustChannels* newBright, const ScanAdjustChannels* newContrast,
              const ScanAdjustChannels* newCurve, uint32_t newGamma, int32_t newThreshold, uint32_t newDescreen,
              uint32_t newFade)
    {
        if (newBright) bright = *newBright;
        if (newContrast) contrast = *newContrast;
        if (newCurve) curve = *newCurve;
        gamma = newGamma;
        threshold = newThreshold;
        descreen = newDescreen;
        fade = newFade;
    }
};

class CImgAdjust {
public:
    // Loads "<own folder>\<File Prefix>imgTunerx64.dll"; a failure leaves the binding empty.
    CImgAdjust();
    ~CImgAdjust();
    CImgAdjust(const CImgAdjust&) = delete;
    CImgAdjust& operator=(const CImgAdjust&) = delete;

    bool loaded() const { return m_hModule != nullptr; }

    // Each returns 4 when the library is not loaded, 5 when it lacks the function, else its result.
    int32_t ChangeGamma(ST_IMG img, uint8_t* pixels, float gamma);
    int32_t Change_BrightAndConsent(ST_IMG img, uint8_t* pixels, ScanAdjustChannels bright, ScanAdjustChannels contrast);
    int32_t ColorCurse_Ajust(ST_IMG img, uint8_t* pixels, ScanAdjustChannels curve);
    int32_t CorrectFading(ST_IMG img, uint8_t* pixels, int32_t fade);
    int32_t Descreen(ST_IMG img, uint8_t* pixels);
    int32_t ChangeThreshold(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, int32_t threshold);
    int32_t ChangeHalftone(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels, bool secondMatrix);

    HMODULE m_hModule = nullptr;

private:
    template <class Fn>
    Fn bind(const char* name, int32_t& failure) const;
};

// Adjusts the rows in place; 0 or the first failing call's result. In colour mode 0 (8-bit grey in)
// the description becomes that of the 1-bit result.
int32_t Adjust_InLLD(CImgAdjust& binding, int32_t colorMode, ST_IMG* img, uint8_t* pixels, const ScanAdjustParam& adjust);

struct SharpMargins {
    int32_t left, right, top, bottom;  // pixels
};
// Whitens the parts of these rows (page rows r to r + iHeight) in the page's margins; n is the page's
// rows. 1 for missing pixels, else 0.
int32_t ImgSharp(const ST_IMG& img, uint8_t* pixels, const SharpMargins& margins, int32_t r, int32_t n);
