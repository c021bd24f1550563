// GetStatusDesc: the description text of a row's status class and value.
#include <cstdio>
#include <string>

#include "afx/app.h"
#include "base/text.h"
#include "module/resources.h"
#include "statusmonitor/status_decoder.h"

namespace {

// The string of `ids` at the position of `value` in `values`, or nothing.
template <size_t N>
std::u16string byValue(const StringLoader& load, unsigned value, const unsigned (&values)[N], const UINT (&ids)[N])
{
    // The two arrays are parallel and share N, so a value without an id does not compile. Values
    // are compared whole, not as bit masks, and the first match wins.
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return load(ids[i]);
    return {};
}

// A cartridge's own toner text: cyan, magenta, yellow and black each have three strings, for status
// 1, 2 and 5 to 7.
std::u16string colourToner(const StringLoader& load, const _ITEMDATA& row)
{
    struct Colour {
        size_t slot;
        UINT ids[3];
    };
    // Entry 0 is an empty placeholder, so cartridge indexes 1 to 4 select their colour without
    // subtracting one.
    static constexpr Colour kColours[5] = {{},
                                           {kRowCyan, {3005, 3006, 3007}},
                                           {kRowMagenta, {3014, 3015, 3016}},
                                           {kRowYellow, {3008, 3009, 3010}},
                                           {kRowBlack, {3011, 3012, 3013}}};
    // The index is not checked here; describe calls this for indexes 1 to 4 only.
    const Colour& colour = kColours[row.cartridgeIndex];
    uint8_t status = row.tonerStatus[colour.slot];
    if (status == 1) return load(colour.ids[0]);
    if (status == 2) return load(colour.ids[1]);
    // For example, cartridge 2 (magenta) with status 6 gives string 3016, while status 3 or 4
    // falls through to no text.
    if (status >= 5 && status <= 7) return load(colour.ids[2]);
    return {};
}

std::u16string describe(const _ITEMDATA& row, const StringLoader& load)
{
    const unsigned value = row.statusValue;
    switch (row.statusClass) {
    case kClassFatal: {
        char code[16];
        // The precision pads with zeros to three digits, so error 7 reads "(007)"; longer numbers
        // keep their digits.
        std::snprintf(code, sizeof code, "(%.3d)", row.fatalError);
        return load(1027) + ps::to_utf16(code);
    }
    case kClassCover: return byValue(load, value, {0x2000u, 0x4000u, 0x8000u}, {1096u, 1053u, 1051u});
    case kClassToner:
        // Index 0 stands for no single cartridge: here cartridgeValue picks the text, and values
        // other than 1 and 3 give none.
        if (row.cartridgeIndex == 0 && row.cartridgeValue == 1) return load(3017);
        if (row.cartridgeIndex == 0 && row.cartridgeValue == 3) return load(3018);
        if (row.cartridgeIndex >= 1 && row.cartridgeIndex <= 4) return colourToner(load, row);
        return {};
    case kClassPaperEmpty:
        return byValue(load, value, {2u, 5u, 6u, 7u, 16u, 32u, 64u, 128u},
                       {2104u, 1305u, 1306u, 1307u, 1301u, 1302u, 1303u, 1304u});
    case kClass16:
        // Ids run in step with the values: 1 gives 1315 and 13 gives 1327. From 14 on they do not,
        // hence the table.
        if (value >= 1 && value <= 13) return load(1315 + value - 1);
        return byValue(load, value, {14u, 15u, 16u, 17u, 65u}, {1369u, 1370u, 1371u, 1067u, 1370u});
    case kClassTray:
        return byValue(load, value, {1u, 2u, 6u, 16u, 32u, 64u, 128u}, {1328u, 1334u, 1333u, 1328u, 1329u, 1330u, 1331u});
    case kClassPaperOut:
        // Other values still give the bare dashes, so this class never has an empty description.
        if (value == 1) return load(1335) + u"--" + load(1348);
        return u"--";
    case kClassNoAnswer: return load(1025);
    // Unlike the tables above, this tests the lowest bit: 3 gives the text, 2 gives none.
    case kClassPaperMismatch: return (value & 1) ? load(2106) : std::u16string();
    case kClassColour:
        if (value >= 1 && value <= 20) return load(20000 + value - 1);
        return {};
    default: return {};
    }
}

}  // namespace

std::u16string LoadResourceString(UINT id)
{
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in `text` and
    // returns its length. That text need not end in a null, so the string is built from the
    // length.
    int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return {};
    return std::u16string(text, static_cast<size_t>(length));
}

void GetStatusDesc(_ITEMDATA& row, const StringLoader& load)
{
    SetField(row.description, describe(row, load));
}
