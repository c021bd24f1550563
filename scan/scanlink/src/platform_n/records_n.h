// The job-setting block and the image header of platform N as the scanner holds them: the block as
// its 128 wire bytes with named accessors, the image header decoded from its 20 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "scanlink/platform_n_wire.h"

struct JobSetting_N {
    std::array<uint8_t, scanlink::wire_n::kJobSettingSize> bytes{};

    void clear() { bytes.fill(0); }
    int16_t field16(size_t at) const { return static_cast<int16_t>(ps::le16(&bytes[at])); }
    void setField16(size_t at, int32_t v) { ps::put_le16(&bytes[at], static_cast<uint16_t>(v)); }
    uint8_t byte(size_t at) const { return bytes[at]; }
    void setByte(size_t at, int32_t v) { bytes[at] = static_cast<uint8_t>(v); }
};
static_assert(sizeof(JobSetting_N) == 128);

struct ImageDataHeader_N {
    uint8_t DataType = 0;
    uint8_t unknown = 0;
    uint8_t BytesPerPixelPerColor = 0;
    uint8_t percent = 0;
    uint32_t RowNumber = 0;
    uint32_t NumberOfRows = 0;
    uint32_t PixelsPerRow = 0;
    uint32_t PixelsPerRowPadded = 0;

    static ImageDataHeader_N decode(const uint8_t* p)
    {
        using namespace scanlink::wire_n;
        ImageDataHeader_N h;
        h.DataType = p[kImageDataType];
        h.unknown = p[kImageUnknown];
        h.BytesPerPixelPerColor = p[kImageBytesPerPixelPerColor];
        h.percent = p[kImagePercent];
        h.RowNumber = ps::le32(p + kImageRowNumber);
        h.NumberOfRows = ps::le32(p + kImageNumberOfRows);
        h.PixelsPerRow = ps::le32(p + kImagePixelsPerRow);
        h.PixelsPerRowPadded = ps::le32(p + kImagePixelsPerRowPadded);
        return h;
    }
};
