// The driver's job record and blank pages as the real renderer takes them: the printer stream it makes
// from them must read back as a whole job.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/band_drain.h"
#include "fs/test_root.h"
#include "page_records.h"
#include "render/exports.h"
#include "render/stream_records.h"
#include "settings.h"
#include "stream_parser.h"

namespace {

TEST(RendererAcceptance, BlankA4PagesBecomeAWholePrinterStream)
{
    ps::fs::ScopedTestRoot root;
    driver::PDEV pdev{};
    driver::DrvDefaultSettings(&pdev.enviro, u"Test");
    pdev.dwResX = pdev.dwResY = 600;
    driver::DrvPageSetup(&pdev, &pdev.enviro);

    auto table = std::make_unique<meta::BANDBlockData>();
    std::vector<uint8_t> stream;
    pipeline::BandDrain drain(*table, [&](const uint8_t* b, uint32_t n) {
        stream.insert(stream.end(), b, b + n);
        return n;
    });
    pipeline::RendererBinding r{Sorter_OpenJob, Sorter_ReceiveMetaData, Sorter_FreeMemBlock, Sorter_CloseJob};
    HANDLE job = Sorter_OpenJob(table.get(), "KRM7300", 0);
    ASSERT_NE(job, nullptr);
    auto record = driver::DLCMF_FillJobInfo(pdev, driver::JobConfig{});
    ASSERT_EQ(Sorter_ReceiveMetaData(job, record.data(), static_cast<uint32_t>(record.size())), 1);
    auto page = driver::emptyPageMessage(pdev);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(pipeline::offerWholePage(r, job, drain, page).accepted) << "page " << i;
    EXPECT_EQ(pipeline::offerJobEnd(r, job, drain, 2).refusals, 0);
    drain.drain();
    Sorter_FreeMemBlock(job);
    Sorter_CloseJob(job);

    // The driver's own tail: the PL job end and the PJL trailer.
    stream.insert(stream.end(), pl::kRecord23, pl::kRecord23 + 4);
    for (auto text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel})
        stream.insert(stream.end(), text.begin(), text.end());
    prn::ParseResult parsed = prn::parseStream(stream);
    EXPECT_TRUE(parsed.ok) << parsed.fault << " at " << parsed.faultOffset;
    EXPECT_EQ(parsed.pages, 2);
}

}  // namespace
