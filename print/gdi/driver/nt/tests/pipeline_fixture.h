// A sandbox spooler queue whose driver folder holds the fake renderer, a device instance on it with an open
// document, and sheets told apart by their size: sheet k carries k extra bytes in its BitBlt block.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "dl_frame.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "page_records.h"
#include "pipeline.h"
#include "settings.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace pipelinetest {

// The job as the port received it: the job record, the sheets and what follows the last sheet.
struct SpoolBytes {
    std::vector<uint8_t> bytes;
    bool jobRecord = false;
    std::vector<int> sheets;    // each sheet's mark k, in spool order
    std::vector<uint8_t> tail;  // bytes after the last sheet
};

inline SpoolBytes readSpool(std::vector<uint8_t> bytes)
{
    SpoolBytes out;
    size_t at = 0;
    if (bytes.size() >= meta::kJobHeadSize && meta::JobHead::dwTag::read(bytes.data()) == meta::kJobMagic) {
        out.jobRecord = true;
        at = meta::kJobHeadSize;
    }
    while (at + meta::kPageHeadSize <= bytes.size() && meta::PageHead::dwHeadSize::read(bytes.data() + at) == meta::kPageHeadSize) {
        const uint8_t* head = bytes.data() + at;
        const size_t total = meta::kPageHeadSize + meta::PageHead::dwDataSize::read(head);
        if (at + total > bytes.size())
            break;
        out.sheets.push_back(static_cast<int>(meta::PageHead::dwBlockSizes::read(head, 1)) -
                             static_cast<int>(meta::kTagSize));
        at += total;
    }
    out.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    out.bytes = std::move(bytes);
    return out;
}

class PipelineFixture : public ::testing::Test {
protected:
    static constexpr char16_t kPort[] = u"C:\\out\\job.prn";

    void SetUp() override { install(u"KRM7300drv.dll", FAKE_RENDERER, "KRM7300RDR.DLL.so"); }

    void TearDown() override
    {
        if (pdev_ && pdev_->hRenderLib)
            driver::PM_CloseJob(pdev_.get(), pdev_->hPrinter);
        if (pdev_ && pdev_->hPrinter) {
            EndDocPrinter(pdev_->hPrinter);
            ClosePrinter(pdev_->hPrinter);
        }
        ps::spool::setWriteFault(0, ps::spool::WriteFault::Fail);
        for (const char* name : {"FAKERENDER_REFUSE_PAGES", "FAKERENDER_REFUSE_END", "FAKERENDER_LOG"})
            unsetenv(name);
    }

    // The fake renderer's log lines that start with `what`.
    int logged(const std::string& what)
    {
        std::ifstream in(root_.host() / "fakerender.log");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind(what, 0) == 0;
        return n;
    }
    void logRenderer() { setenv("FAKERENDER_LOG", (root_.host() / "fakerender.log").c_str(), 1); }

    std::filesystem::path host(std::u16string_view windows) { return *ps::fs::toHostPath(windows); }

    // A driver package "<driverFile>" on a path port, with `renderer` copied beside it as `rendererName`.
    void install(std::u16string driverFile, const char* renderer, const char* rendererName)
    {
        const std::filesystem::path folder = host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(renderer, folder / rendererName, std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder / (ps::to_utf8(driverFile) + ".so")).put('\0');
        std::ofstream(folder / "KRM7300ui.dll.so").put('\0');
        std::filesystem::create_directories(host(u"C:\\out"));
        std::filesystem::create_directories(host(u"C:\\tmp\\job"));
        ASSERT_TRUE(ps::spool::addDriver(u"Model", driverFile, u"KRM7300ui.dll"));
        ps::spool::addPort({kPort, ps::spool::PortKind::Path});
        ASSERT_TRUE(ps::spool::addQueue(u"Pipeline", u"Model", kPort));
    }

    // A device instance with the default settings on an open document; `adjust` changes the pipeline's
    // settings after the page set-up.
    template <class Adjust>
    driver::PDEV& open(Adjust adjust)
    {
        pdev_ = std::make_unique<driver::PDEV>();
        driver::PDEV& pdev = *pdev_;
        driver::DrvDefaultSettings(&pdev.enviro, u"Pipeline");
        pdev.dwResX = pdev.dwResY = 600;
        driver::DrvPageSetup(&pdev, &pdev.enviro);
        adjust(pdev);
        std::u16string queue = u"Pipeline", doc = u"pipeline";
        EXPECT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(queue.data()), &pdev.hPrinter, nullptr));
        DOC_INFO_1W info{};
        info.pDocName = reinterpret_cast<LPWSTR>(doc.data());
        EXPECT_NE(StartDocPrinterW(pdev.hPrinter, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
        const std::u16string temp = u"C:\\tmp\\job\\";
        std::copy(temp.begin(), temp.end(), pdev.szTempDir);
        // The display list's job, for the blank sheets the pipeline adds; the file format stays as
        // adjusted, as a SETPRINTFORMAT after the document start leaves it.
        const WORD format = pdev.enviro.priv.wPrnFileFormat;
        EXPECT_EQ(driver::DLCMF_OpenJob(&pdev), 1);
        pdev.enviro.priv.wPrnFileFormat = format;
        return pdev;
    }
    driver::PDEV& open()
    {
        return open([](driver::PDEV&) {});
    }

    // Hands on the next sheet, marked with k extra BitBlt bytes.
    BOOL addSheet(int k)
    {
        driver::PDEV& pdev = *pdev_;
        ++pdev.wPhysPageCount;
        ++pdev.wLogicalPage;
        std::vector<uint8_t> message = driver::emptyPageMessage(pdev);
        std::vector<uint8_t> job = driver::DLCMF_FillJobInfo(pdev, driver::JobConfig{});
        std::vector<uint8_t> mark(static_cast<size_t>(k), static_cast<uint8_t>(k));
        driver::PageHandOff page = driver::pageHandOff(message, std::span<const uint8_t>(job).subspan(8));
        if (k > 0)
            page.blocks[1].pieces.push_back(mark);
        return driver::PM_AddAPage(&pdev, pdev.hPrinter, page);
    }

    // Ends the job and the document; the port's bytes.
    SpoolBytes finish(BOOL* closed = nullptr)
    {
        driver::PDEV& pdev = *pdev_;
        const BOOL ok = driver::DLCMF_CloseJob(&pdev, 1);
        if (closed)
            *closed = ok;
        EndDocPrinter(pdev.hPrinter);
        ClosePrinter(pdev.hPrinter);
        pdev.hPrinter = nullptr;
        std::ifstream in(host(kPort), std::ios::binary);
        return readSpool(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }

    ps::fs::ScopedTestRoot root_;
    std::unique_ptr<driver::PDEV> pdev_;
};

// The 38 bytes the driver writes after the renderer's last block.
inline std::vector<uint8_t> jobEndBytes()
{
    const std::string text = std::string("\x0b\x04\x17\xda", 4) + "\x1b%-12345X@PJL\r\n@PJL EOJ\r\n\x1b%-12345X";
    return {text.begin(), text.end()};
}

}  // namespace pipelinetest
