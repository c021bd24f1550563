// A device instance with an open job and sheet for the drawing tests, and engine objects made by hand:
// bitmaps of every engine format, colour tables and clip regions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dl_frame.h"
#include "pdev.h"
#include "settings.h"
#include "sheet_reader.h"

namespace drawtest {

class Sheet : public ::testing::Test {
protected:
    void SetUp() override { open(0); }
    void TearDown() override { close(); }

    // A portrait A4 job at 600 dpi with its first sheet open, drawn with the given turn and origin.
    void open(BYTE turn, LONG ox = 0, LONG oy = 0)
    {
        pdev = std::make_unique<driver::PDEV>();
        driver::DrvDefaultSettings(&pdev->enviro, u"Test");
        pdev->dwResX = pdev->dwResY = 600;
        driver::DrvPageSetup(pdev.get(), &pdev->enviro);
        pdev->dwGuardHead = pdev->dwGuardTail = driver::kPdevGuard;
        colorFormat = std::make_unique<driver::DeviceColorFormat>();
        pdev->pColorFormat = colorFormat.get();
        ASSERT_EQ(driver::DLCMF_OpenJob(pdev.get()), 1);
        ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
        pdev->bAxesSwapped = turn;
        pdev->lPageOrgX = ox;
        pdev->lPageOrgY = oy;
        device.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
        device.iType = STYPE_DEVICE;
        device.iBitmapFormat = BMF_24BPP;
        device.sizlBitmap = {pdev->lSurfWidth, pdev->lSurfHeight};
    }
    void close()
    {
        if (pdev && pdev->pDisplayList)
            driver::DLCMF_CloseJob(pdev.get(), 0);
    }
    sheet::View view() const { return sheet::read(*pdev); }
    int bandHeight() const { return pdev->wBandHeight; }

    std::unique_ptr<driver::PDEV> pdev;
    std::unique_ptr<driver::DeviceColorFormat> colorFormat;
    SURFOBJ device{};
};

// An engine bitmap: rows top first (or bottom-up memory with a negative stride).
struct Bitmap {
    std::vector<BYTE> bits;
    SURFOBJ so{};
    Bitmap(LONG w, LONG h, ULONG format, bool bottomUp = false)
    {
        static const int kBits[] = {0, 1, 4, 8, 16, 24, 32};
        const LONG stride = ((kBits[format] * w + 31) / 32) * 4;
        bits.assign(static_cast<size_t>(stride) * h, 0);
        so.sizlBitmap = {w, h};
        so.cjBits = static_cast<ULONG>(bits.size());
        so.pvBits = bits.data();
        so.lDelta = bottomUp ? -stride : stride;
        so.pvScan0 = bottomUp ? bits.data() + static_cast<size_t>(stride) * (h - 1) : bits.data();
        so.iBitmapFormat = format;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = bottomUp ? 0 : BMF_TOPDOWN;
    }
    BYTE* row(LONG y) { return static_cast<BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta; }
    // Sets pixel (x, y) to an index (1, 4, 8 bits) or a colour 0x00RRGGBB (16 bits as 5-5-5, 24, 32).
    void set(LONG x, LONG y, ULONG v)
    {
        BYTE* r = row(y);
        switch (so.iBitmapFormat) {
        case BMF_1BPP: r[x / 8] = static_cast<BYTE>(v ? r[x / 8] | (0x80 >> (x % 8)) : r[x / 8] & ~(0x80 >> (x % 8))); break;
        case BMF_4BPP: r[x / 2] = static_cast<BYTE>((x & 1) ? (r[x / 2] & 0xF0) | v : (r[x / 2] & 0x0F) | (v << 4)); break;
        case BMF_8BPP: r[x] = static_cast<BYTE>(v); break;
        case BMF_16BPP: {
            const uint16_t p = static_cast<uint16_t>(((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F));
            r[2 * x] = static_cast<BYTE>(p), r[2 * x + 1] = static_cast<BYTE>(p >> 8);
            break;
        }
        default: {
            const int step = so.iBitmapFormat == BMF_24BPP ? 3 : 4;
            r[step * x] = static_cast<BYTE>(v), r[step * x + 1] = static_cast<BYTE>(v >> 8), r[step * x + 2] = static_cast<BYTE>(v >> 16);
        }
        }
    }
};

// A colour table translation.
struct Table {
    std::vector<ULONG> colours;
    XLATEOBJ xo{};
    explicit Table(std::vector<ULONG> c) : colours(std::move(c))
    {
        xo.flXlate = XO_TABLE;
        xo.cEntries = static_cast<ULONG>(colours.size());
        xo.pulXlate = colours.data();
    }
};

inline XLATEOBJ trivialXlate()
{
    XLATEOBJ xo{};
    xo.flXlate = XO_TRIVIAL;
    return xo;
}

}  // namespace drawtest
