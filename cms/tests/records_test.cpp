// The call records as bytes: little-endian fields at their offsets, also inside a larger record.
#include <gtest/gtest.h>

#include <vector>

#include "cms/records.h"
#include "render/meta_records.h"

namespace cms {
namespace {

TEST(CallRecords, FieldsAreLittleEndianAtTheirOffsets)
{
    CMSSrc src{};
    src.set<CMSSrc::InWidth>(0x1234);
    src.set<CMSSrc::InputDataLineByte>(0xA1B2C3D4);
    EXPECT_EQ(src.bytes[29], 0x34);
    EXPECT_EQ(src.bytes[30], 0x12);
    EXPECT_EQ(src.bytes[33], 0xD4);
    EXPECT_EQ(src.bytes[36], 0xA1);

    CMSDst dst{};
    dst.set<CMSDst::BufferLength>(-10);
    EXPECT_EQ(dst.bytes[16], 0xF6);
    EXPECT_EQ(dst.bytes[19], 0xFF);
    EXPECT_EQ(dst.get<CMSDst::BufferLength>(), -10);
}

TEST(CallRecords, PointersTravelAsEightBytes)
{
    std::uint8_t data[4];
    CMSSrc src{};
    src.set<CMSSrc::ColorSrcData>(data);
    EXPECT_EQ(ps::le64(src.bytes + 8), reinterpret_cast<std::uintptr_t>(data));
    EXPECT_EQ(src.get<CMSSrc::ColorSrcData>(), data);
}

// The renderer keeps the records at odd offsets of its job record and hands out pointers into it.
TEST(CallRecords, WorkInPlaceAtTheJobRecordsOddOffsets)
{
    std::vector<std::uint8_t> job(meta::JobInfo::size, 0);
    auto* src = reinterpret_cast<CMSSrc*>(meta::JobInfo::cmsSrc::at(job.data()));
    auto* dst = reinterpret_cast<CMSDst*>(meta::JobInfo::cmsDst::at(job.data()));
    src->set<CMSSrc::InHeight>(256);
    dst->set<CMSDst::LineBytes>(1248);
    using Height = ps::In<meta::JobInfo::cmsSrc, CMSSrc::InHeight>;
    EXPECT_EQ(meta::JobInfo::cmsSrc::offset % 2, 1u);  // the record starts at an odd offset of the job record
    EXPECT_EQ(job[Height::offset], 0);
    EXPECT_EQ(job[Height::offset + 1], 1);
    EXPECT_EQ((ps::In<meta::JobInfo::cmsDst, CMSDst::LineBytes>::read(job.data())), 1248);
}

// The driver's names for the colour settings are the job record's own: one declaration, two readers.
TEST(CallRecords, SettingsAreTheJobRecordsSubRecord)
{
    std::vector<std::uint8_t> job(meta::JobInfo::size, 0);
    auto* settings = reinterpret_cast<CMSSettings*>(meta::JobInfo::cmsSettings::at(job.data()));
    settings->set<CMSSettings::bCMSBitMode>(2);
    settings->set<CMSSettings::bMonochrome>(1);
    settings->set<CMSSettings::wPaperCode>(0x0102);
    EXPECT_EQ(meta::JobInfo::bCMSBitMode::read(job.data()), 2);
    EXPECT_EQ(meta::JobInfo::bMonochrome::read(job.data()), 1);
    EXPECT_EQ(meta::JobInfo::wPaperCode::read(job.data()), 0x0102);
    std::uint8_t curves[4];
    meta::JobInfo::pToneCurve::write(job.data(), curves);
    EXPECT_EQ(reinterpret_cast<CMSCalibrations*>(meta::JobInfo::cmsCalibrations::at(job.data()))
                  ->get<CMSCalibrations::HalfToneCurve>(),
              curves);
}

}  // namespace
}  // namespace cms
