// The four records of a colour-library call, packed little-endian, shared by the renderer and HueMatch.
//
// The renderer keeps these records at odd offsets inside its job settings record, so they are plain
// byte arrays read and written field by field, never structs laid over memory. Header-only: including
// it adds no link to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/endian.h"

namespace cms {

// One little-endian field of a packed record: its type, where it starts and where it ends.
template <typename T, std::size_t Offset, std::size_t Width = sizeof(T)>
struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t end = Offset + Width;

    static T read(const std::uint8_t* record)
    {
        const std::uint8_t* p = record + Offset;
        if constexpr (Width == 1)
            return static_cast<T>(*p);
        else if constexpr (Width == 2)
            return static_cast<T>(ps::le16(p));
        else if constexpr (Width == 4)
            return static_cast<T>(ps::le32(p));
        else
            return reinterpret_cast<T>(static_cast<std::uintptr_t>(ps::le64(p)));
    }
    static void write(std::uint8_t* record, T value)
    {
        std::uint8_t* p = record + Offset;
        if constexpr (Width == 1)
            *p = static_cast<std::uint8_t>(value);
        else if constexpr (Width == 2)
            ps::put_le16(p, static_cast<std::uint16_t>(value));
        else if constexpr (Width == 4)
            ps::put_le32(p, static_cast<std::uint32_t>(value));
        else
            ps::put_le64(p, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)));
    }
};

// Pointers cross the boundary as 8 bytes: the library and the renderer are both 64-bit.
template <std::size_t Offset>
using PointerField = Field<std::uint8_t*, Offset, 8>;

// A packed record of Size bytes with typed access to its fields.
template <std::size_t Size>
struct PackedRecord {
    static constexpr std::size_t size = Size;
    std::uint8_t bytes[Size];

    template <typename F>
    typename F::type get() const
    {
        static_assert(F::end <= Size);
        return F::read(bytes);
    }
    template <typename F>
    void set(typename F::type value)
    {
        static_assert(F::end <= Size);
        F::write(bytes, value);
    }
};

// The source band, filled by the renderer for every band.
struct CMSSrc : PackedRecord<43> {
    using Version = Field<std::uint32_t, 0>;             // renderer 0x01000005, library 0x1002
    using RecordSize = Field<std::uint32_t, 4>;          // 43
    using ColorSrcData = PointerField<8>;                // first source pixel
    using DataSize = Field<std::uint32_t, 16>;           // bytes at ColorSrcData
    using ObjectType = Field<std::int32_t, 20>;          // 0..3
    using ColorSpaceMode = Field<std::uint8_t, 24>;      // 0 four-byte pixels, 1 one-byte pixels
    using InputDataX = Field<std::uint16_t, 25>;         // page column of the first pixel
    using InputDataY = Field<std::uint16_t, 27>;         // page line of the first row
    using InWidth = Field<std::uint16_t, 29>;            // pixels per row, a multiple of 8
    using InHeight = Field<std::uint16_t, 31>;           // rows
    using InputDataLineByte = Field<std::uint32_t, 33>;  // source row stride
    using Cformat = Field<std::uint8_t, 37>;             // 0: BGR in bytes 0..2, 1: RGB
    using CMSType = Field<std::uint8_t, 38>;             // source kind 0..5
    using Reserved = Field<std::uint32_t, 39>;
};

// The job's colour settings, filled by the graphics driver once per job.
struct CMSSettings : PackedRecord<30> {
    using Unknown0 = Field<std::uint32_t, 0>;
    using RecordSize = Field<std::uint32_t, 4>;          // 30
    using MediaCode = Field<std::uint16_t, 8>;
    using TableSet = Field<std::uint8_t, 10>;            // 0 = 600 dpi, 1 = 1200 dpi
    using BlackOnly = Field<std::uint8_t, 11>;           // read by the renderer only
    using BitsExponent = Field<std::uint8_t, 12>;        // CMSBitMode: 2^b bits per output pixel
    using Byte13 = Field<std::uint8_t, 13>;              // 0
    using Unknown14 = Field<std::uint8_t, 14>;
    using PrintBlackByKOnly = Field<std::uint8_t, 15>;   // non-zero: black-preserving pipeline
    using DriverValue16 = Field<std::uint8_t, 16>;
    using DriverValue17 = Field<std::uint8_t, 17>;
    using Byte18 = Field<std::uint8_t, 18>;              // 2
    using BalanceC = Field<std::uint8_t, 19>;            // balance indices 0..5, 3 neutral
    using BalanceM = Field<std::uint8_t, 20>;
    using BalanceY = Field<std::uint8_t, 21>;
    using BalanceK = Field<std::uint8_t, 22>;
    using Contrast = Field<std::uint8_t, 23>;            // 0..5, 3 neutral
    using Saturation = Field<std::uint8_t, 24>;          // 0..5, 3 neutral
    using Gamma = Field<std::uint8_t, 25>;               // 0..5, 3 neutral
    using Unknown26 = Field<std::uint32_t, 26>;
};

// The printer's calibration: a pointer to four 256-byte curves, C, M, Y and K.
struct CMSCalibrations : PackedRecord<8> {
    using HalfToneCurve = PointerField<0>;
    static constexpr std::size_t curveBytes = 1024;
};

// The destination planes and the geometry the library reports back.
struct CMSDst : PackedRecord<36> {
    using Unknown0 = Field<std::uint32_t, 0>;
    using RecordSize = Field<std::uint32_t, 4>;          // 36, written by the library
    using ColorDstData = PointerField<8>;                // output planes
    using BufferLength = Field<std::int32_t, 16>;        // bytes available, raised to the need
    using OutputKind = Field<std::uint8_t, 20>;          // 0 four planes, 1 one plane, 2 two-ink
    using X = Field<std::uint16_t, 21>;
    using Y = Field<std::uint16_t, 23>;
    using Width = Field<std::uint16_t, 25>;
    using Height = Field<std::uint16_t, 27>;
    using LineBytes = Field<std::uint16_t, 29>;
    using BitsExponent = Field<std::uint8_t, 31>;
    using Unknown32 = Field<std::uint32_t, 32>;
};

// Each field starts where the one before it ends, so the layout has no gap and no overlap.
template <typename... Fields>
constexpr bool tiles(std::size_t size)
{
    std::size_t at = 0;
    bool ok = true;
    ((ok = ok && Fields::offset == at, at = Fields::end), ...);
    return ok && at == size;
}

static_assert(sizeof(CMSSrc) == 43 && sizeof(CMSSettings) == 30 && sizeof(CMSDst) == 36);
static_assert(sizeof(CMSCalibrations) == 8);
static_assert(CMSSrc::ColorSrcData::offset == 8 && CMSSrc::InputDataX::offset == 25 &&
              CMSSrc::InputDataLineByte::offset == 33 && CMSSrc::CMSType::offset == 38);
static_assert(tiles<CMSSrc::Version, CMSSrc::RecordSize, CMSSrc::ColorSrcData, CMSSrc::DataSize,
                    CMSSrc::ObjectType, CMSSrc::ColorSpaceMode, CMSSrc::InputDataX, CMSSrc::InputDataY,
                    CMSSrc::InWidth, CMSSrc::InHeight, CMSSrc::InputDataLineByte, CMSSrc::Cformat,
                    CMSSrc::CMSType, CMSSrc::Reserved>(CMSSrc::size));
static_assert(CMSSettings::TableSet::offset == 10 && CMSSettings::BitsExponent::offset == 12 &&
              CMSSettings::PrintBlackByKOnly::offset == 15 && CMSSettings::BalanceC::offset == 19 &&
              CMSSettings::Contrast::offset == 23 && CMSSettings::Gamma::offset == 25);
static_assert(tiles<CMSSettings::Unknown0, CMSSettings::RecordSize, CMSSettings::MediaCode,
                    CMSSettings::TableSet, CMSSettings::BlackOnly, CMSSettings::BitsExponent,
                    CMSSettings::Byte13, CMSSettings::Unknown14, CMSSettings::PrintBlackByKOnly,
                    CMSSettings::DriverValue16, CMSSettings::DriverValue17, CMSSettings::Byte18,
                    CMSSettings::BalanceC, CMSSettings::BalanceM, CMSSettings::BalanceY,
                    CMSSettings::BalanceK, CMSSettings::Contrast, CMSSettings::Saturation,
                    CMSSettings::Gamma, CMSSettings::Unknown26>(CMSSettings::size));
static_assert(tiles<CMSCalibrations::HalfToneCurve>(CMSCalibrations::size));
static_assert(CMSDst::ColorDstData::offset == 8 && CMSDst::BufferLength::offset == 16 &&
              CMSDst::X::offset == 21 && CMSDst::LineBytes::offset == 29 && CMSDst::BitsExponent::offset == 31);
static_assert(tiles<CMSDst::Unknown0, CMSDst::RecordSize, CMSDst::ColorDstData, CMSDst::BufferLength,
                    CMSDst::OutputKind, CMSDst::X, CMSDst::Y, CMSDst::Width, CMSDst::Height,
                    CMSDst::LineBytes, CMSDst::BitsExponent, CMSDst::Unknown32>(CMSDst::size));

// Where the renderer keeps the records inside its job settings record.
inline constexpr std::size_t jobInfoSrcOffset = 3329;
inline constexpr std::size_t jobInfoSettingsOffset = 3372;
inline constexpr std::size_t jobInfoCalibrationsOffset = 3402;
inline constexpr std::size_t jobInfoDstOffset = 3414;
static_assert(jobInfoSrcOffset + CMSSrc::size == jobInfoSettingsOffset);
static_assert(jobInfoSettingsOffset + CMSSettings::size == jobInfoCalibrationsOffset);
static_assert(jobInfoCalibrationsOffset + CMSCalibrations::size <= jobInfoDstOffset);

}  // namespace cms
