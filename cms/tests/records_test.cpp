// The call records as bytes: little-endian fields at their offsets, also inside a larger record.
#include <gtest/gtest.h>

#include <vector>

#include "cms/records.h"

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
    std::vector<std::uint8_t> job(4096, 0);
    auto* src = reinterpret_cast<CMSSrc*>(job.data() + jobInfoSrcOffset);
    auto* dst = reinterpret_cast<CMSDst*>(job.data() + jobInfoDstOffset);
    src->set<CMSSrc::InHeight>(256);
    dst->set<CMSDst::LineBytes>(1248);
    EXPECT_EQ(job[jobInfoSrcOffset + 31], 0);
    EXPECT_EQ(job[jobInfoSrcOffset + 32], 1);
    EXPECT_EQ(ps::le16(job.data() + jobInfoDstOffset + 29), 1248);
}

}  // namespace
}  // namespace cms
