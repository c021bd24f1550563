// The four records of a colour-library call, packed little-endian, shared by the renderer and HueMatch.
//
// The renderer keeps these records at odd offsets inside its job settings record (render/meta_records.h
// places them there), so they are plain byte arrays read and written field by field, never structs laid
// over memory. Header-only: including it adds no link to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/packed_record.h"

namespace cms {

using ps::Field;
using ps::PackedRecord;
using ps::PointerField;

// The source band, filled by the renderer for every band.
struct CMSSrc : PackedRecord<43> {
    using Version = Field<std::uint32_t, 0, "version">;                  // renderer 0x01000005, library 0x1002
    using RecordSize = Field<std::uint32_t, 4, "RecordSize">;            // 43
    using ColorSrcData = PointerField<8, "ColorSrcData">;                // first source pixel
    using DataSize = Field<std::uint32_t, 16, "DataSize">;               // bytes at ColorSrcData
    using ObjectType = Field<std::int32_t, 20, "ObjectType">;            // 0..3
    using ColorSpaceMode = Field<std::uint8_t, 24, "ColorSpaceMode">;    // 0 four-byte pixels, 1 one-byte pixels
    using InputDataX = Field<std::uint16_t, 25, "InputDataX">;           // page column of the first pixel
    using InputDataY = Field<std::uint16_t, 27, "InputDataY">;           // page line of the first row
    using InWidth = Field<std::uint16_t, 29, "inWidth">;                 // pixels per row, a multiple of 8
    using InHeight = Field<std::uint16_t, 31, "inHeight">;               // rows
    using InputDataLineByte = Field<std::uint32_t, 33, "InputDataLineByte">;  // source row stride
    using Cformat = Field<std::uint8_t, 37, "Cformat">;                  // 0: BGR in bytes 0..2, 1: RGB
    using CMSType = Field<std::uint8_t, 38, "CMSType">;                  // source kind 0..5
    using Reserved = ps::Reserved<39, 4>;

    using fields = ps::FieldList<Version, RecordSize, ColorSrcData, DataSize, ObjectType, ColorSpaceMode, InputDataX,
                                 InputDataY, InWidth, InHeight, InputDataLineByte, Cformat, CMSType, Reserved>;
};

// The job's colour settings, filled by the graphics driver once per job inside its job record. The
// driver's names win; the library's own reading of a byte is the comment beside it.
struct CMSSettings : PackedRecord<30> {
    using Unread0 = ps::Reserved<0, 4>;
    using RecordSize = Field<std::uint32_t, 4, "RecordSize">;            // 30
    using wPaperCode = Field<std::uint16_t, 8, "wPaperCode">;            // library: "media code", not read
    using bPrintMode = Field<std::uint8_t, 10, "bPrintMode">;            // library: table set, 0 600 dpi, 1 1200 dpi
    using bMonochrome = Field<std::uint8_t, 11, "bMonochrome">;          // black-only job, read by the renderer only
    using bCMSBitMode = Field<std::uint8_t, 12, "bCMSBitMode">;          // bits exponent b: 2^b bits per output pixel
    using Unread13 = ps::Reserved<13, 2>;                                // 0
    using PrintBlackByKOnly = Field<std::uint8_t, 15, "PrintBlackByKOnly">;  // non-zero: black-preserving pipeline
    using bMargins = Field<std::uint8_t, 16, "bMargins">;                // not read by the library
    using bTraceText = Field<std::uint8_t, 17, "bTraceText">;            // not read by the library
    using Reserved18 = Field<std::uint8_t, 18, "Reserved18">;            // constant 2
    using bBalance2 = ps::ArrayField<std::uint8_t, 19, 4, "bBalance2">;  // balance indices C, M, Y, K: 0..5, 3 neutral
    using bRGBContrast = Field<std::uint8_t, 23, "bRGBContrast">;        // library: contrast index 0..5, 3 neutral
    using bRGBSaturation = Field<std::uint8_t, 24, "bRGBSaturation">;    // library: saturation index 0..5, 3 neutral
    using bRGBBright = Field<std::uint8_t, 25, "bRGBBright">;            // library: gamma index 0..5, 3 neutral
    using Unread26 = ps::Reserved<26, 4>;

    using fields = ps::FieldList<Unread0, RecordSize, wPaperCode, bPrintMode, bMonochrome, bCMSBitMode, Unread13,
                                 PrintBlackByKOnly, bMargins, bTraceText, Reserved18, bBalance2, bRGBContrast,
                                 bRGBSaturation, bRGBBright, Unread26>;
};

// The printer's calibration: a pointer to four 256-byte curves, C, M, Y and K. Inside the job record the
// driver sends its tone-curve address here (pToneCurve), which the renderer replaces for each band.
struct CMSCalibrations : PackedRecord<8> {
    using HalfToneCurve = PointerField<0, "HalfToneCurve">;
    static constexpr std::size_t curveBytes = 1024;

    using fields = ps::FieldList<HalfToneCurve>;
};

// The destination planes and the geometry the library reports back.
struct CMSDst : PackedRecord<36> {
    using Unread0 = ps::Reserved<0, 4>;
    using RecordSize = Field<std::uint32_t, 4, "RecordSize">;            // 36, written by the library
    using ColorDstData = PointerField<8, "ColorDstData">;                // output planes
    using BufferLength = Field<std::int32_t, 16, "BufferLength">;        // bytes available, raised to the need
    using OutputKind = Field<std::uint8_t, 20, "OutputKind">;            // 0 four planes, 1 one plane, 2 two-ink
    using X = Field<std::uint16_t, 21, "X">;
    using Y = Field<std::uint16_t, 23, "Y">;
    using Width = Field<std::uint16_t, 25, "Width">;
    using Height = Field<std::uint16_t, 27, "Height">;
    using LineBytes = Field<std::uint16_t, 29, "LineBytes">;
    using BitsExponent = Field<std::uint8_t, 31, "BitsExponent">;
    using Unread32 = ps::Reserved<32, 4>;

    using fields = ps::FieldList<Unread0, RecordSize, ColorDstData, BufferLength, OutputKind, X, Y, Width, Height,
                                 LineBytes, BitsExponent, Unread32>;
};

static_assert(sizeof(CMSSrc) == 43 && sizeof(CMSSettings) == 30 && sizeof(CMSDst) == 36);
static_assert(sizeof(CMSCalibrations) == 8);
static_assert(CMSSrc::ColorSrcData::offset == 8 && CMSSrc::InputDataX::offset == 25 &&
              CMSSrc::InputDataLineByte::offset == 33 && CMSSrc::CMSType::offset == 38);
static_assert(CMSSrc::fields::tiles(CMSSrc::size));
static_assert(CMSSettings::bPrintMode::offset == 10 && CMSSettings::bCMSBitMode::offset == 12 &&
              CMSSettings::PrintBlackByKOnly::offset == 15 && CMSSettings::bBalance2::offset == 19 &&
              CMSSettings::bRGBContrast::offset == 23 && CMSSettings::bRGBBright::offset == 25);
static_assert(CMSSettings::fields::tiles(CMSSettings::size));
static_assert(CMSCalibrations::fields::tiles(CMSCalibrations::size));
static_assert(CMSDst::ColorDstData::offset == 8 && CMSDst::BufferLength::offset == 16 &&
              CMSDst::X::offset == 21 && CMSDst::LineBytes::offset == 29 && CMSDst::BitsExponent::offset == 31);
static_assert(CMSDst::fields::tiles(CMSDst::size));

}  // namespace cms
