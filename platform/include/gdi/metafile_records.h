// The metafile records written and read here: the enhanced metafile's header, stretched-DIB and end
// records, and the Windows metafile's placeable header, header and records. All little-endian; the
// offsets below are the byte positions inside each record.
#pragma once

#include <cstdint>

namespace ps::gdi::emf {

inline constexpr uint32_t kHeader = 1;          // EMR_HEADER
inline constexpr uint32_t kEof = 14;            // EMR_EOF
inline constexpr uint32_t kStretchDIBits = 81;  // EMR_STRETCHDIBITS
inline constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
inline constexpr uint32_t kVersion = 0x00010000;

// EMR_HEADER with both extensions: 0 type, 4 size, 8 bounds (RECTL, device pixels, inclusive), 24 frame
// (RECTL, 0.01 mm), 40 signature, 44 version, 48 file bytes, 52 records, 56 handles (16 bits), 58 reserved
// (16), 60 description characters, 64 description offset, 68 palette entries, 72 reference device size
// (SIZEL, pixels), 80 its size in millimetres, 88 pixel-format bytes, 92 pixel-format offset, 96 OpenGL
// flag, 100 reference device size in micrometres.
inline constexpr uint32_t kHeaderSize = 108;

// EMR_STRETCHDIBITS: 0 type, 4 size, 8 bounds (RECTL), 24 x, 28 y of the target, 32 x, 36 y, 40 width,
// 44 height of the source, 48 offset and 52 size of the BITMAPINFO, 56 offset and 60 size of the bits
// (offsets from the record's start), 64 colour usage, 68 raster operation, 72 width, 76 height of the
// target; then the BITMAPINFO and the bits.
inline constexpr uint32_t kStretchDIBitsSize = 80;

// EMR_EOF: 0 type, 4 size, 8 palette entries, 12 palette offset, 16 size again (read backwards).
inline constexpr uint32_t kEofSize = 20;

}  // namespace ps::gdi::emf

namespace ps::gdi::wmf {

// Placeable header (22 bytes): 0 key, 4 handle (0), 6 bounding box (left, top, right, bottom; 16 bits
// each), 14 units per inch, 16 reserved (32), 20 checksum (the XOR of the ten 16-bit words before it).
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr uint32_t kPlaceableSize = 22;

// Header (18 bytes): 0 type (1, in memory), 2 header size in words (9), 4 version (0x0300), 6 file size in
// words (32), 10 objects (16), 12 largest record in words (32), 16 members (0).
inline constexpr uint32_t kHeaderSize = 18;

// Records: 0 size in words (32), 4 function (16), then the parameters, last one first.
inline constexpr uint16_t kEof = 0x0000;            // META_EOF
inline constexpr uint16_t kSetMapMode = 0x0103;     // META_SETMAPMODE: mode
inline constexpr uint16_t kSetWindowOrg = 0x020B;   // META_SETWINDOWORG: y, x
inline constexpr uint16_t kSetWindowExt = 0x020C;   // META_SETWINDOWEXT: height, width
// META_STRETCHDIB: 6 raster operation (32), 10 colour usage, 12 source height, 14 width, 16 y, 18 x,
// 20 target height, 22 width, 24 y, 26 x (16 bits each), 28 the packed DIB.
inline constexpr uint16_t kStretchDIB = 0x0F43;
inline constexpr uint32_t kStretchDIBFixed = 28;

}  // namespace ps::gdi::wmf
