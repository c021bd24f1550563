// The default platform's wire records: the 32-byte command block, the 100-byte settings, the 24-byte
// data header, and the 28-byte block record the parser hands to the platform. On the wire every word
// is a big-endian 32-bit number; in memory the records are held in host order and converted only
// here, word by word, never by casting a struct over the bytes. The fake scanner includes this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/endian.h"

namespace asp {

inline constexpr uint32_t kMagic = 0x41535001;  // "ASP" and 1
inline constexpr size_t kBlockSize = 32;
inline constexpr size_t kSettingsSize = 100;
inline constexpr size_t kDataHeaderSize = 24;
inline constexpr size_t kBlockInfoSize = 28;
inline constexpr uint16_t kTcpPort = 9200;

// Commands the host sends.
enum AspCommandCode : uint32_t {
    e_LockScanner = 0,
    e_UnlockScanner = 1,
    e_StartScanJob = 2,
    e_CancelScanJob = 3,
    e_GetScanJobSettings = 6,
    e_SetScanJobSettings = 7,
    e_ResetScanJobSettings = 8,
    e_GetADFPaperStatus = 15,
    e_PrepareScanJob = 21,
    e_NewScanPage = 24,
    e_TwoConfirm = 29,
};

// Message types of the job stream the device sends.
enum AspPacketType : uint32_t {
    e_AbortScanJob = 4,
    e_ScanImageData = 5,
    e_StartJob = 9,
    e_StartSheet = 10,
    e_StartPage = 11,
    e_EndJob = 12,
    e_EndSheet = 13,
    e_EndPage = 14,
    e_NewScanPageMsg = 24,
    e_StartMannalDuplexWait = 27,
    e_EndMannalDuplexWait = 28,
};

// The command block, in host order.
struct AspCommandBlock {
    uint32_t magic = kMagic;
    uint32_t command = 0;
    uint32_t param1 = 0;   // lock: 3; feeder reply: paper present; job stream: nPageType (0 front, 1 back)
    uint32_t param2 = 0;
    uint32_t status = 0;   // reply outcome; abort reason
    uint32_t length = 0;   // payload bytes that follow in the same direction
    uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(AspCommandBlock) == kBlockSize);

inline void encode(const AspCommandBlock& b, uint8_t* out)
{
    const uint32_t words[8] = {b.magic, b.command, b.param1, b.param2, b.status, b.length, b.reserved[0], b.reserved[1]};
    for (size_t i = 0; i < 8; ++i) ps::put_be32(out + 4 * i, words[i]);
}
inline AspCommandBlock decodeBlock(const uint8_t* in)
{
    AspCommandBlock b;
    b.magic = ps::be32(in);
    b.command = ps::be32(in + 4);
    b.param1 = ps::be32(in + 8);
    b.param2 = ps::be32(in + 12);
    b.status = ps::be32(in + 16);
    b.length = ps::be32(in + 20);
    b.reserved[0] = ps::be32(in + 24);
    b.reserved[1] = ps::be32(in + 28);
    return b;
}
// A host block: zeroed, then magic, command, parameters and payload length.
inline std::array<uint8_t, kBlockSize> hostBlock(uint32_t command, uint32_t param1 = 0, uint32_t param2 = 0,
                                                 uint32_t length = 0)
{
    AspCommandBlock b;
    b.command = command;
    b.param1 = param1;
    b.param2 = param2;
    b.length = length;
    std::array<uint8_t, kBlockSize> bytes{};
    encode(b, bytes.data());
    return bytes;
}

// The 25 settings words, in host order, with their initial values.
struct ScanSettings {
    uint32_t Gamma = 21;
    uint32_t Brightness = 6;
    uint32_t Contrast = 6;
    uint32_t Resolution = 600;
    uint32_t XScaleNum = 1, XScaleDen = 1, YScaleNum = 1, YScaleDen = 1;
    uint32_t Sharp = 0;
    uint32_t Smooth = 0;
    uint32_t BitsPerPixel = 8;
    uint32_t reserved1 = 0;    // Lumo A3: the ID-card switch
    uint32_t ScanCustom = 0;   // Lumo A3: custom scan
    uint32_t RemoteScan = 0;
    uint32_t SourceFlags = 0;  // source and duplex mode in bits 8 to 10
    uint32_t DataType = 2;
    uint32_t WindowTop = 0, WindowLeft = 0, WindowBottom = 1100, WindowRight = 850;  // 1/100 inch
    uint32_t AreaTop = 0, AreaLeft = 0, AreaBottom = 1500, AreaRight = 850;
    uint32_t ScanType = 1;     // 0 monochrome, 1 colour, 2 scan-through copy
};
static_assert(sizeof(ScanSettings) == kSettingsSize);

inline std::array<uint32_t, 25> wordsOf(const ScanSettings& s)
{
    return {s.Gamma, s.Brightness, s.Contrast, s.Resolution, s.XScaleNum, s.XScaleDen, s.YScaleNum, s.YScaleDen,
            s.Sharp, s.Smooth, s.BitsPerPixel, s.reserved1, s.ScanCustom, s.RemoteScan, s.SourceFlags, s.DataType,
            s.WindowTop, s.WindowLeft, s.WindowBottom, s.WindowRight, s.AreaTop, s.AreaLeft, s.AreaBottom,
            s.AreaRight, s.ScanType};
}
inline void encode(const ScanSettings& s, uint8_t* out)
{
    auto words = wordsOf(s);
    for (size_t i = 0; i < words.size(); ++i) ps::put_be32(out + 4 * i, words[i]);
}
inline ScanSettings decodeSettings(const uint8_t* in)
{
    ScanSettings s;
    uint32_t* fields[25] = {&s.Gamma, &s.Brightness, &s.Contrast, &s.Resolution, &s.XScaleNum, &s.XScaleDen,
                            &s.YScaleNum, &s.YScaleDen, &s.Sharp, &s.Smooth, &s.BitsPerPixel, &s.reserved1,
                            &s.ScanCustom, &s.RemoteScan, &s.SourceFlags, &s.DataType, &s.WindowTop,
                            &s.WindowLeft, &s.WindowBottom, &s.WindowRight, &s.AreaTop, &s.AreaLeft,
                            &s.AreaBottom, &s.AreaRight, &s.ScanType};
    for (size_t i = 0; i < 25; ++i) *fields[i] = ps::be32(in + 4 * i);
    return s;
}

// Before the image bytes of every data message.
struct ScanDataHeader {
    uint32_t DataType = 0;
    uint32_t RowNumber = 0;
    uint32_t NumberOfRows = 0;
    uint32_t BytesPerPixelPerColor = 0;
    uint32_t PixelsPerRow = 0;
    uint32_t PixelsPerRowPadded = 0;
};
static_assert(sizeof(ScanDataHeader) == kDataHeaderSize);

inline void encode(const ScanDataHeader& h, uint8_t* out)
{
    const uint32_t words[6] = {h.DataType, h.RowNumber, h.NumberOfRows, h.BytesPerPixelPerColor, h.PixelsPerRow,
                               h.PixelsPerRowPadded};
    for (size_t i = 0; i < 6; ++i) ps::put_be32(out + 4 * i, words[i]);
}
inline ScanDataHeader decodeDataHeader(const uint8_t* in)
{
    return {ps::be32(in), ps::be32(in + 4), ps::be32(in + 8), ps::be32(in + 12), ps::be32(in + 16), ps::be32(in + 20)};
}

// The record handed with every data block, and stored in the held-back side's file: host order.
struct DataBlockInfo {
    uint32_t DataType = 0;
    uint32_t ImageHeight = 0;    // decoded JPEG pages: the page's rows; else 0
    uint32_t ImageWidth = 0;
    uint32_t BytesPerRow = 0;
    uint32_t BytesPerPixel = 0;
    uint32_t ScanBlockSize = 0;  // bytes of the block that follows
    uint32_t DataNumberOfRows = 0;
};
static_assert(sizeof(DataBlockInfo) == kBlockInfoSize);

inline void store(const DataBlockInfo& info, uint8_t* out)
{
    const uint32_t words[7] = {info.DataType, info.ImageHeight, info.ImageWidth, info.BytesPerRow, info.BytesPerPixel,
                               info.ScanBlockSize, info.DataNumberOfRows};
    for (size_t i = 0; i < 7; ++i) ps::put_le32(out + 4 * i, words[i]);
}
inline DataBlockInfo loadBlockInfo(const uint8_t* in)
{
    return {ps::le32(in), ps::le32(in + 4), ps::le32(in + 8), ps::le32(in + 12), ps::le32(in + 16), ps::le32(in + 20),
            ps::le32(in + 24)};
}

// DataType values of the data header.
enum DataType : uint32_t {
    e_RGBPacked = 0,
    e_xRGBPacked = 1,
    e_Planar = 2,
    e_RedData = 3,
    e_GreenData = 4,
    e_BlueData = 5,
    e_MonoData = 6,
    e_MonoHalfPack1bpp = 7,
    e_MonoHalfPack2bpp = 8,
    e_MonoHalfPack4bpp = 9,
    e_BRGInterlaced = 10,
    e_RGBxPacked = 11,
    e_BRGInterlacedMirrored = 12,
    e_MonoDataMirrored = 13,
    e_BlockedData = 14,
    e_JpegData = 15,
};

// Bytes per pixel a DataType's rows are measured in (unknown types: 3).
inline uint32_t bytesPerPixel(uint32_t dataType)
{
    switch (dataType) {
    case e_xRGBPacked: return 4;
    case e_MonoData:
    case e_MonoDataMirrored: return 1;
    default: return 3;
    }
}
inline const char* dataTypeName(uint32_t dataType)
{
    static const char* const names[] = {"e_RGBPacked", "e_xRGBPacked", "e_Planar", "e_RedData", "e_GreenData",
                                        "e_BlueData", "e_MonoData", "e_MonoHalfPack1bpp", "e_MonoHalfPack2bpp",
                                        "e_MonoHalfPack4bpp", "e_BRGInterlaced", "e_RGBxPacked",
                                        "e_BRGInterlacedMirrored", "e_MonoDataMirrored", "e_BlockedData", "e_JpegData"};
    return dataType < 16 ? names[dataType] : "Unknown";
}

// SourceFlags bits.
inline constexpr uint32_t kSourceTwoSided = 0x400;
inline constexpr uint32_t kSourceAmbitDuplex = 0x600;
inline constexpr uint32_t kSourceLumoSwap = 0x700;

// The confirmation exchange: host message after the block, and the device's answer.
inline constexpr size_t kConfirmPayload = 20;  // nonce (4) and MD5 digest (16)
inline constexpr size_t kConfirmWordSize = 8;
inline constexpr size_t kConfirmGuidSize = 38;
inline constexpr size_t kConfirmAnswerMax = 256;

}  // namespace asp
