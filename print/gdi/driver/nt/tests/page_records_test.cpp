// The job record and the page message of a page without drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "page_records.h"
#include "render/meta_records.h"
#include "settings.h"

namespace {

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
    EXPECT_EQ(meta::u32At(rec.data(), 0), meta::kJobMagic);
    EXPECT_EQ(meta::u32At(rec.data(), 4), 3482u);
    const uint8_t* ji = rec.data() + 8;
    EXPECT_EQ(meta::u16At(ji, meta::job::wJobInfoSize), 3472);
    EXPECT_EQ(meta::u16At(ji, meta::job::wCompressMode), 2);
    EXPECT_EQ(meta::u16At(ji, meta::job::wCopies), 1);
    EXPECT_EQ(meta::u32At(ji, meta::job::dwPaperCode), 1u);  // A4
    EXPECT_EQ(ji[meta::job::bMonochrome], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(ji + meta::job::szDocName), "report");
    EXPECT_EQ(meta::u16At(ji, meta::job::wDocStyle), 0);
}

TEST(PageRecords, DuplexStyleCarriesTheHighMarkBits)
{
    driver::PDEV pdev = a4Instance();
    pdev.enviro.priv.wDocStyle = 1;
    auto rec = driver::DLCMF_FillJobInfo(pdev, driver::JobConfig{});
    EXPECT_EQ(meta::u16At(rec.data() + 8, meta::job::wDocStyle), 0x8F01);
}

TEST(PageRecords, EmptyA4PageHoldsABandEndPerBandAndThePageEndMark)
{
    driver::PDEV pdev = a4Instance();
    auto msg = driver::emptyPageMessage(pdev);
    ASSERT_EQ(msg.size(), 1011u);
    EXPECT_EQ(meta::u32At(msg.data(), meta::head::dwHeadSize), 272u);
    EXPECT_EQ(meta::u32At(msg.data(), meta::head::dwDataSize), 1011u - 272u);
    EXPECT_EQ(meta::u32At(msg.data(), meta::head::dwBlockSizes), 671u);
    const uint8_t* info = msg.data() + meta::kPageInfoOffsetInHead;
    EXPECT_EQ(meta::u16At(info, meta::page::wPageInfoSize), 224);
    EXPECT_EQ(meta::u16At(info, meta::page::wBandCount), 27);
    EXPECT_EQ(meta::u16At(info, meta::page::wPaperCode), 1);
    EXPECT_EQ(meta::u16At(info, meta::page::bitPerColor), 2);
    EXPECT_EQ(meta::u16At(info, meta::page::wBitsMode), 0x8000);
    const uint8_t* mc = msg.data() + meta::kPageHeadSize;
    EXPECT_EQ(std::memcmp(mc, meta::kBlockTags[0].data(), meta::kTagSize), 0);
    EXPECT_EQ(mc[17], meta::kBandIndexMark);
    EXPECT_EQ(mc[18], 27);
    const uint8_t* commands = mc + 19 + 27 * 16;
    for (int b = 0; b < 27; ++b)
        EXPECT_EQ(commands[8 * b], meta::MCMD_OP_BANDEND) << b;
    EXPECT_EQ(std::memcmp(commands + 27 * 8, "WSMF", 4), 0);
    const uint8_t* font = msg.data() + msg.size() - meta::kTagSize;
    EXPECT_EQ(std::memcmp(font, meta::kBlockTags[4].data(), meta::kTagSize), 0);
}

}  // namespace
