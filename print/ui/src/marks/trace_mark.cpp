// The trace-source mark: a QR code of the computer's adapter address and the printing time (or the
// settings' own text) near a corner of every page, drawn as one rectangle per dark module.
#include <qrencode.h>

#include <cstring>
#include <memory>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "driverui/page_marks.h"
#include "driverui/printer_escapes.h"
#include "driverui/settings.h"
#include "nls/date_time.h"
#include "nls/locale.h"

namespace driverui {

namespace {

constexpr size_t kContentChars = 72;
constexpr int kSymbolPixels = 240;   // the mark's size on the page, before the module size is rounded down

int escape(HDC dc, int code, int outSize = 0, void* out = nullptr)
{
    return ExtEscape(dc, code, 0, nullptr, outSize, static_cast<LPSTR>(out));
}

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// The mark's top-left corner for QRLocation on a page of X x Y; any other value puts it at the
// orientation value in both axes.
POINT markPlace(int location, LONG X, LONG Y, LONG S, LONG orientation)
{
    switch (location) {
    case 0: return {X - (S + 180), 300};
    case 1: return {X - (S + 180), Y - (S + 300)};
    case 2: return {180, 300};
    case 3: return {180, Y - (S + 300)};
    default: return {orientation, orientation};
    }
}

}  // namespace

std::u16string TraceMarkContent(const WCHAR* recordText, bool trackContent)
{
    std::u16string text;
    if (trackContent) {
        text = ps::wview(recordText);
    } else {
        text = ReadMacAddressText();
        WCHAR time[32] = {};
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, nullptr, u"HH:mm:ss", time, 32) > 0) {
            if (!text.empty()) text += u' ';
            text += time;
        }
    }
    if (text.size() > kContentChars) text.resize(kContentChars);
    return text;
}

namespace legacy {

int PrintoutPlainSource(HDC dc, const WCHAR* printerName)
{
    if (!printerName) return 1;
    OutputDebugStringA("============PrintoutPlainSource enter=========\n");
    LONG orientation = 0, physicalPage = 1;
    escape(dc, GETORIENTATION, sizeof orientation, &orientation);
    BYTE info[80] = {};
    // This driver answers neither escape: the plain-text mark ends here on every page.
    if (escape(dc, GETPHYSICALPAGE, sizeof physicalPage, &physicalPage) <= 0) return 0;
    if (escape(dc, GETPLAINSOURCEINFO, sizeof info, info) <= 0) return 0;
    return 1;
}

}  // namespace legacy

int PrintoutPlainSource(HDC dc, const WCHAR* printerName)
{
    if (!printerName) return 1;
    OutputDebugStringA("============PrintoutPlainSource enter=========\n");
    LONG orientation = 0;
    escape(dc, GETORIENTATION, sizeof orientation, &orientation);
    TRACEMARKINFO info{};
    if (escape(dc, GETTRACEMARKINFO, sizeof info, &info) < 1) return 0;
    if (info.QROpen < 1) {
        OutputDebugStringA("============PrintoutPlainSource !!!!!!!ERROR!!!!!!! trace source is not enabled\n");
        return 1;
    }
    WCHAR recordText[37] = {};
    std::memcpy(recordText, info.MacAddress, sizeof info.MacAddress);
    OutputDebugStringW(recordText);
    escape(dc, STARTTRACEMARK);
    const LONG X = GetDeviceCaps(dc, HORZRES), Y = GetDeviceCaps(dc, VERTRES);

    std::u16string content = TraceMarkContent(recordText, info.QRTrackContent != 0);
    OutputDebugStringW(content.c_str());
    POINT windowOrg{}, viewportOrg{};
    SIZE windowExt{}, viewportExt{};
    SetWindowOrgEx(dc, 0, 0, &windowOrg);
    SetViewportOrgEx(dc, 0, 0, &viewportOrg);
    SetWindowExtEx(dc, X, -Y, &windowExt);
    SetViewportExtEx(dc, X, -Y, &viewportExt);

    std::string utf8 = ps::to_utf8(content);
    if (utf8.size() > kContentChars) {
        // Cut at a character boundary: a split sequence would change what the mark reads.
        size_t end = kContentChars;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        utf8.resize(end);
    }
    std::unique_ptr<QRcode, QrCodeFree> code(
        utf8.empty() ? nullptr : QRcode_encodeString(utf8.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (code && code->width > 0) {
        const LONG n = code->width, m = kSymbolPixels / n, S = n * m;
        POINT at = markPlace(info.QRLocation, X, Y, S, orientation);
        HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HBRUSH whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
        HPEN blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HBRUSH blackBrush = CreateSolidBrush(RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, whitePen);
        HGDIOBJ oldBrush = SelectObject(dc, whiteBrush);
        // The quiet zone: two modules of white around the symbol, whatever the page has there.
        Rectangle(dc, at.x - 2 * m, at.y - 2 * m, at.x + (n + 2) * m, at.y + (n + 2) * m);
        SelectObject(dc, blackPen);
        SelectObject(dc, blackBrush);
        for (LONG r = 0; r < n; ++r)
            for (LONG k = 0; k < n; ++k)
                if (code->data[r * n + k] & 1)
                    Rectangle(dc, at.x + k * m, at.y + r * m, at.x + (k + 1) * m, at.y + (r + 1) * m);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(whitePen);
        DeleteObject(whiteBrush);
        DeleteObject(blackPen);
        DeleteObject(blackBrush);
    }
    SetWindowOrgEx(dc, windowOrg.x, windowOrg.y, nullptr);
    SetViewportOrgEx(dc, viewportOrg.x, viewportOrg.y, nullptr);
    SetWindowExtEx(dc, windowExt.cx, windowExt.cy, nullptr);
    SetViewportExtEx(dc, viewportExt.cx, viewportExt.cy, nullptr);
    escape(dc, STOPTRACEMARK);
    OutputDebugStringA("============PrintoutPlainSource leave \n=========");
    return 1;
}

}  // namespace driverui
