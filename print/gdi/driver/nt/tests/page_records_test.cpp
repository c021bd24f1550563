// The job record and the page message of a page without drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "page_records.h"
#include "render/meta_records.h"
#include "settings.h"

namespace {

// Builds a device instance by hand and checks the raw bytes of the job record and of a page
// message without drawing, reading them through the field accessors in meta. Each test starts from
// a fresh instance made here in a fixed order: default settings, then the resolution, then the
// page set-up, which is given both. A test that needs other settings changes them afterwards,
// before it builds the record.
driver::PDEV a4Instance()
{
    driver::PDEV pdev{};
    driver::DrvDefaultSettings(&pdev.enviro, u"Test");
    pdev.dwResX = pdev.dwResY = 600;
    driver::DrvPageSetup(&pdev, &pdev.enviro);
    return pdev;
}

TEST(PageRecords, JobRecordCarriesItsSizesAndSettings)
{
    driver::PDEV pdev = a4Instance();
    std::strcpy(pdev.szDocName, "report");
    pdev.enviro.priv.dwColorMode = 1;
    auto rec = driver::DLCMF_FillJobInfo(pdev, driver::JobConfig{});
    ASSERT_EQ(rec.size(), 3482u);
    EXPECT_EQ(meta::JobHead::dwTag::read(rec.data()), meta::kJobMagic);
    EXPECT_EQ(meta::JobHead::dwSize::read(rec.data()), 3482u);
    const uint8_t* ji = meta::JobHead::info::at(rec.data());
    EXPECT_EQ(meta::JobInfo::wJobInfoSize::read(ji), 3472);
    EXPECT_EQ(meta::JobInfo::wCompressMode::read(ji), 2);
    EXPECT_EQ(meta::JobInfo::wCopies::read(ji), 1);
    EXPECT_EQ(meta::JobInfo::dwPaperCode::read(ji), 1u);  // A4
    EXPECT_EQ(meta::JobInfo::bMonochrome::read(ji), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(meta::JobInfo::szDocName::at(ji)), "report");
    EXPECT_EQ(meta::JobInfo::wDocStyle::read(ji), 0);
}

TEST(PageRecords, DuplexStyleCarriesTheHighMarkBits)
{
    driver::PDEV pdev = a4Instance();
    // Style 0 is written as plain 0 in the test above, while style 1 stays in the low byte and
    // gains 0x8F00, hence 0x8F01.
    pdev.enviro.priv.wDocStyle = 1;
    auto rec = driver::DLCMF_FillJobInfo(pdev, driver::JobConfig{});
    EXPECT_EQ(meta::JobInfo::wDocStyle::read(meta::JobHead::info::at(rec.data())), 0x8F01);
}

TEST(PageRecords, EmptyA4PageHoldsABandEndPerBandAndThePageEndMark)
{
    driver::PDEV pdev = a4Instance();
    auto msg = driver::emptyPageMessage(pdev);
    // Block 0 holds a 17-byte tag, the index mark, the band count, 27 * 16 and 27 * 8 bytes and
    // the 4-byte end mark: 17 + 2 + 432 + 216 + 4 = 671. After the 272-byte head that leaves 1011
    // - 272 - 671 = 68 bytes, four bare tags of 17.
    ASSERT_EQ(msg.size(), 1011u);
    EXPECT_EQ(meta::PageHead::dwHeadSize::read(msg.data()), 272u);
    EXPECT_EQ(meta::PageHead::dwDataSize::read(msg.data()), 1011u - 272u);
    EXPECT_EQ(meta::PageHead::dwBlockSizes::read(msg.data(), 0), 671u);
    const uint8_t* info = msg.data() + meta::kPageInfoOffsetInHead;
    EXPECT_EQ(meta::PageInfo::wPageInfoSize::read(info), 224);
    EXPECT_EQ(meta::PageInfo::wBandCount::read(info), 27);
    EXPECT_EQ(meta::PageInfo::wPaperCode::read(info), 1);
    EXPECT_EQ(meta::PageInfo::bitPerColor::read(info), 2);
    EXPECT_EQ(meta::PageInfo::wBitsMode::read(info), 0x8000);
    const uint8_t* mc = msg.data() + meta::kPageHeadSize;
    EXPECT_EQ(std::memcmp(mc, meta::kBlockTags[0].data(), meta::kTagSize), 0);
    EXPECT_EQ(mc[17], meta::kBandIndexMark);
    EXPECT_EQ(mc[18], 27);
    const uint8_t* commands = mc + 19 + 27 * 16;
    for (int b = 0; b < 27; ++b)
        EXPECT_EQ(commands[8 * b], meta::MCMD_OP_BANDEND) << b;
    EXPECT_EQ(std::memcmp(commands + 27 * 8, "WSMF", 4), 0);
    // The last block is nothing but its tag, so it can be found from the end of the message.
    const uint8_t* font = msg.data() + msg.size() - meta::kTagSize;
    EXPECT_EQ(std::memcmp(font, meta::kBlockTags[4].data(), meta::kTagSize), 0);
}

}  // namespace
