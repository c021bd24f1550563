// drvjob's drawing options and the GDI calls that draw them on a page.
#include "drawing.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "base/errors.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "pnm.h"

namespace drvjob {
namespace {

// "A,B,C" into at least `min` and at most `max` integers.
bool numbers(const std::string& v, size_t min, size_t max, std::vector<int>& out)
{
    // Clearing first lets a caller reuse one vector, as takePolygon does with xy for point after
    // point.
    out.clear();
    std::stringstream in(v);
    std::string item;
    // An empty string gives no items and fails the minimum count, while an empty item between two
    // commas reaches stoi and is refused there.
    while (std::getline(in, item, ',')) {
        try {
            // stoi stops quietly at the first character that is not part of the number, so the
            // length it used is compared with the item: "12x" uses 2 of 3 characters and is
            // refused.
            size_t used = 0;
            out.push_back(std::stoi(item, &used));
            if (used != item.size())
                return false;
        } catch (const std::exception&) {
            // stoi throws for an item without digits and for a value outside int; both become a
            // plain refusal.
            return false;
        }
    }
    return out.size() >= min && out.size() <= max;
}

// "WHAT@X,Y[,W,H]": the part before '@' and the numbers after it.
bool at(const std::string& v, std::string& what, size_t min, size_t max, std::vector<int>& out)
{
    const size_t sign = v.rfind('@');
    if (sign == std::string::npos || sign == 0)
        return false;
    what = v.substr(0, sign);
    return numbers(v.substr(sign + 1), min, max, out);
}

bool takeImage(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Image, {}, {}, {}, 0};
    // Two numbers are a position and four a position with a size; three would be a width without a
    // height. The comma expression appends the operation and yields true.
    return at(v, op.text, 2, 4, op.numbers) && op.numbers.size() != 3 && (d->ops.push_back(op), true);
}

bool takeHatch(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Hatch, {}, {}, {}, 0};
    std::string style;
    std::vector<int> s;
    // The style goes through the same parser as a list of exactly one number, so "2,3@..." and
    // "2x@..." are refused along with values outside 0 to 5.
    if (!at(v, style, 4, 4, op.numbers) || !numbers(style, 1, 1, s) || s[0] < 0 || s[0] > 5)
        return false;
    // The style goes in front of the rectangle, which is the layout draw indexes:
    // "2@10,20,300,400" becomes {2, 10, 20, 300, 400}.
    op.numbers.insert(op.numbers.begin(), s[0]);
    d->ops.push_back(op);
    return true;
}

bool takeFill(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Fill, {}, {}, {}, 0};
    std::string hex;
    // The digits are checked before stoul because stoul would also take a sign, leading blanks or
    // a 0x prefix. Six hex digits cannot overflow it, so no exception needs catching.
    if (!at(v, hex, 4, 4, op.numbers) || hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long rgb = std::stoul(hex, nullptr, 16);
    // A COLORREF keeps red in its low byte, the reverse of RRGGBB, so the parts are taken out and
    // repacked: FF8000 gives red 255, green 128, blue 0, stored as 0x000080FF.
    op.colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    d->ops.push_back(op);
    return true;
}

bool takePolygon(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Polygon, {}, {}, {}, 0};
    std::stringstream in(v);
    std::string point;
    std::vector<int> xy;
    // Points are separated by white space, so a blank inside a point, as in "1, 2", splits it and
    // the option is refused.
    while (in >> point) {
        if (!numbers(point, 2, 2, xy))
            return false;
        op.numbers.insert(op.numbers.end(), xy.begin(), xy.end());
    }
    // Six numbers are three points, the fewest that enclose an area.
    if (op.numbers.size() < 6)
        return false;
    d->ops.push_back(op);
    return true;
}

bool takeLine(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Line, {}, {}, {}, 0};
    if (!numbers(v, 4, 6, op.numbers))
        return false;
    // Width and style left out become 0, a solid pen of the thinnest width, and draw can then read
    // n[4] and n[5] without checking the size.
    op.numbers.resize(6, 0);
    if (op.numbers[4] < 0 || op.numbers[5] < 0 || op.numbers[5] > 8)
        return false;
    d->ops.push_back(op);
    return true;
}

// "X,Y,PT,STRING[,FACE]": the string may hold no comma when a face follows.
bool takeText(const std::string& v, Drawing* d)
{
    DrawOp op{DrawOp::Kind::Text, {}, {}, "Arial", 0};
    size_t p = 0;
    // The first three fields are cut off one at a time, because the string after them may hold
    // commas and must not be split or read as numbers. For "100,200,12,Hello" p ends at the H.
    for (int i = 0; i < 3; ++i) {
        const size_t comma = v.find(',', p);
        if (comma == std::string::npos)
            return false;
        std::vector<int> n;
        if (!numbers(v.substr(p, comma - p), 1, 1, n))
            return false;
        op.numbers.push_back(n[0]);
        p = comma + 1;
    }
    if (op.numbers[2] <= 0 || op.numbers[2] > 1000)
        return false;
    std::string rest = v.substr(p);
    // The last comma splits off the face, so "a,b,Arial" draws "a,b" in Arial, while "a,b" alone
    // reads as the string "a" in a face named "b". A string with a comma therefore needs its face
    // spelled out.
    const size_t comma = rest.rfind(',');
    if (comma != std::string::npos) {
        op.face = rest.substr(comma + 1);
        rest = rest.substr(0, comma);
    }
    // UTF-8 takes at least as many bytes as UTF-16 takes units, so a face shorter than LF_FACESIZE
    // bytes also fits lfFaceName with its terminator.
    if (rest.empty() || op.face.empty() || op.face.size() >= LF_FACESIZE)
        return false;
    op.text = rest;
    d->ops.push_back(op);
    return true;
}

// A PNM file as a device-independent bitmap: P6 24-bit, P5 8-bit grey, P4 1-bit {white, black}.
struct Dib {
    // A BITMAPINFOHEADER followed directly by the colour table, in one buffer so that draw can
    // pass it as a BITMAPINFO.
    std::vector<uint8_t> info;
    std::vector<uint8_t> rows;
    int width = 0, height = 0;
};

bool loadImage(const std::string& file, Dib& dib)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    imgwrite::PnmPage page;
    std::string why;
    // A file that cannot be opened sets the stream's fail bit, so both tests are false here; the
    // read above has then merely produced an empty vector.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "drvjob: cannot read %s\n", file.c_str());
        return false;
    }
    if (!imgwrite::parsePnm(bytes, page, why)) {
        std::fprintf(stderr, "drvjob: %s: %s\n", file.c_str(), why.c_str());
        return false;
    }
    // The colour table has one entry for each value of a pixel, and none at 24 bits, where pixels
    // hold their colour themselves. With 256 greys the buffer is 40 + 4 * 256 = 1064 bytes.
    const int colours = page.bits == 1 ? 2 : page.bits == 8 ? 256 : 0;
    dib.info.assign(sizeof(BITMAPINFOHEADER) + 4 * colours, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = page.width;
    h->biHeight = -page.height;     // the rows are top-down
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(page.bits);
    h->biCompression = BI_RGB;
    h->biClrUsed = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(dib.info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i) {
        const BYTE v = page.bits == 1 ? static_cast<BYTE>(i ? 0 : 255) : static_cast<BYTE>(i);
        table[i] = RGBQUAD{v, v, v, 0};
    }
    dib.rows = std::move(page.rows);
    const uint32_t line = page.lineBytes();
    for (int y = 0; y < page.height; ++y) {
        uint8_t* r = dib.rows.data() + static_cast<size_t>(y) * line;
        if (page.bits == 1) {
            // The page keeps PBM's black as the clear bit; the bitmap's index 1 is black.
            for (uint32_t i = 0; i < line; ++i)
                r[i] = static_cast<uint8_t>(~r[i]);
        } else if (page.bits == 24) {
            // A 24-bit bitmap stores blue first, so bytes 0 and 2 of each pixel change places: 10
            // 20 30 becomes 30 20 10. The loop counts pixels, which leaves padding at the end of a
            // line alone.
            for (int x = 0; x < page.width; ++x)
                std::swap(r[3 * x], r[3 * x + 2]);
        }
    }
    dib.width = page.width;
    dib.height = page.height;
    return true;
}

// Deletes the handle at the end of the scope. GDI does not delete an object still selected into a
// DC, so the previous object must be selected back before this one goes. It must not be copied, or
// the handle would be deleted twice.
struct GdiObject {
    HGDIOBJ h;
    ~GdiObject()
    {
        if (h)
            DeleteObject(h);
    }
};

// Returning false lets callers write "ok || fail(...)", which prints just on failure and passes
// the result on.
bool fail(const char* what)
{
    std::fprintf(stderr, "drvjob: %s failed (error %u)\n", what, GetLastError());
    return false;
}

// Takes over the brush, which may be null when its creation failed, so draw can hand in a new one
// directly. The vector must hold x, y, width and height.
bool patBlt(HDC dc, HBRUSH brush, const std::vector<int>& r)
{
    GdiObject owned{brush};
    if (!brush)
        return fail("creating the brush");
    HGDIOBJ old = SelectObject(dc, brush);
    const bool ok = PatBlt(dc, r[0], r[1], r[2], r[3], PATCOPY);
    SelectObject(dc, old);
    return ok || fail("PatBlt");
}

bool draw(HDC dc, const DrawOp& op, bool winding)
{
    const std::vector<int>& n = op.numbers;
    switch (op.kind) {
    case DrawOp::Kind::Image: {
        Dib dib;
        if (!loadImage(op.text, dib))
            return false;
        // Without a size the image is drawn one image pixel to one device pixel.
        const int w = n.size() == 4 ? n[2] : dib.width, h = n.size() == 4 ? n[3] : dib.height;
        return StretchDIBits(dc, n[0], n[1], w, h, 0, 0, dib.width, dib.height, dib.rows.data(),
                             reinterpret_cast<const BITMAPINFO*>(dib.info.data()), DIB_RGB_COLORS, SRCCOPY) != 0 ||
               fail("StretchDIBits");
    }
    case DrawOp::Kind::Hatch:
        return patBlt(dc, CreateHatchBrush(n[0], RGB(0, 0, 0)), {n[1], n[2], n[3], n[4]});
    case DrawOp::Kind::Fill:
        return patBlt(dc, CreateSolidBrush(op.colour), n);
    case DrawOp::Kind::Polygon: {
        std::vector<POINT> pts;
        for (size_t i = 0; i + 1 < n.size(); i += 2)
            pts.push_back(POINT{n[i], n[i + 1]});
        // Polygon outlines with the current pen and fills with the current brush, so a null pen
        // leaves the fill alone. Stock objects are not owned and need no GdiObject.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // The rule matters where the outline crosses itself: a five-pointed star drawn in one
        // stroke has an empty centre with ALTERNATE and a filled one with WINDING.
        SetPolyFillMode(dc, winding ? WINDING : ALTERNATE);
        const bool ok = Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        return ok || fail("Polygon");
    }
    case DrawOp::Kind::Line: {
        GdiObject pen{CreatePen(n[5], n[4], RGB(0, 0, 0))};
        if (!pen.h)
            return fail("CreatePen");
        HGDIOBJ old = SelectObject(dc, pen.h);
        const bool ok = MoveToEx(dc, n[0], n[1], nullptr) && LineTo(dc, n[2], n[3]);
        SelectObject(dc, old);
        return ok || fail("LineTo");
    }
    case DrawOp::Kind::Text: {
        LOGFONTW lf{};
        // Points become pixels, rounded by adding half of 72: 11 points at 600 dpi is (6600 + 36)
        // / 72 = 92, where plain division gives 91. The minus sign asks for the character height
        // rather than the cell height.
        lf.lfHeight = -(n[2] * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
        lf.lfWeight = FW_NORMAL;
        const std::u16string face = ps::to_utf16(op.face), text = ps::to_utf16(op.text);
        // The structure starts zeroed and at most LF_FACESIZE - 1 units are copied, so the name
        // stays terminated.
        face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
        GdiObject font{CreateFontIndirectW(&lf)};
        if (!font.h)
            return fail("CreateFontIndirectW");
        HGDIOBJ old = SelectObject(dc, font.h);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const bool ok = ExtTextOutW(dc, n[0], n[1], 0, nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                                    static_cast<UINT>(text.size()), nullptr);
        SelectObject(dc, old);
        return ok || fail("ExtTextOutW");
    }
    }
    return false;
}

}  // namespace

// The parser's callbacks keep the pointer, so the Drawing must outlive the parser. Operations are
// appended as their options are parsed, while --winding is one flag for all polygons, wherever it
// stands on the command line.
void addDrawingOptions(jobsetup::OptionParser& p, Drawing* d)
{
    p.custom("--image", "FILE@X,Y[,W,H]", "draw a PPM (P6), PGM (P5) or PBM (P4) with StretchDIBits",
             [d](const std::string& v) { return takeImage(v, d); });
    p.custom("--hatch", "STYLE@X,Y,W,H", "PatBlt PATCOPY with a black hatch brush (style 0 to 5)",
             [d](const std::string& v) { return takeHatch(v, d); });
    p.custom("--fill", "RRGGBB@X,Y,W,H", "PatBlt PATCOPY with a solid brush",
             [d](const std::string& v) { return takeFill(v, d); });
    p.custom("--polygon", "\"X,Y X,Y ...\"", "a polygon filled black without an outline",
             [d](const std::string& v) { return takePolygon(v, d); });
    p.flag("--winding", &d->winding, "fill polygons by the winding rule");
    p.custom("--line", "X1,Y1,X2,Y2[,WIDTH[,STYLE]]", "a black line (width 0 cosmetic, STYLE a pen style)",
             [d](const std::string& v) { return takeLine(v, d); });
    p.custom("--text", "X,Y,PT,STRING[,FACE]", "black text on a transparent background (face Arial)",
             [d](const std::string& v) { return takeText(v, d); });
}

bool drawPage(HDC dc, const Drawing& drawing)
{
    // The first failure ends the page and leaves later operations undrawn. Image files are read
    // again at each call, thus once for each page that reaches them.
    for (const DrawOp& op : drawing.ops)
        if (!draw(dc, op, drawing.winding))
            return false;
    return true;
}

}  // namespace drvjob
