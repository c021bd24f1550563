// The blank test on an A4 text page at 300 and 600 dpi and the card deskew on an A4 page at 300 dpi with a
// card turned by 7 degrees, each on a page in ScanBench's page store (a file mapping), against the same
// OpenCV work on a matrix that already holds the page. The ratio is what the mapping, the copies and the
// bookkeeping add. Target: at most 1.2 times the plain work for each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "blank_page.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "id_card_deskew.h"
#include "image_save.h"
#include "mapped_image.h"

namespace {

// An A4 gray page at `dpi` with lines of text-like bars, or a 215-gray card turned by 7 degrees.
cv::Mat makePage(int dpi, bool card)
{
    const double p = dpi / 25.4;
    cv::Mat page(static_cast<int>(297 * p), static_cast<int>(210 * p) / 4 * 4, CV_8UC1, cv::Scalar(255));
    if (card) {
        const cv::RotatedRect box(cv::Point2f(static_cast<float>(63 * p), static_cast<float>(47 * p)),
                                  cv::Size2f(static_cast<float>(85.6 * p), static_cast<float>(54 * p)), -7);
        cv::Point2f corners[4];
        box.points(corners);
        std::vector<cv::Point> polygon(corners, corners + 4);
        cv::fillConvexPoly(page, polygon, cv::Scalar(215), cv::LINE_AA);
        return page;
    }
    for (double y = 25; y < 270; y += 6)
        for (double x = 20; x < 185; x += 9)
            cv::rectangle(page, cv::Rect(static_cast<int>(x * p), static_cast<int>(y * p), static_cast<int>(7 * p),
                                         static_cast<int>(2.5 * p)), cv::Scalar(30), cv::FILLED);
    return page;
}

// The page in the page store.
std::unique_ptr<scanbench::CMappedImage> store(const cv::Mat& pixels, int dpi)
{
    auto page = std::make_unique<scanbench::CMappedImage>();
    const int stride = (8 * pixels.cols + 31) / 32 * 4;
    page->CreateMapping(static_cast<DWORD>(stride * pixels.rows));
    page->SetImageInfo(pixels.cols, pixels.rows, 8, stride, dpi);
    void* data = nullptr;
    void* view = page->GetDataHandle(0, static_cast<DWORD>(stride * pixels.rows), &data);
    for (int y = 0; y < pixels.rows; ++y) std::memcpy(static_cast<uint8_t*>(data) + static_cast<size_t>(y) * stride, pixels.ptr(y), pixels.cols);
    UnmapViewOfFile(view);
    return page;
}

void BM_IsBlankPage(benchmark::State& state)
{
    const int dpi = static_cast<int>(state.range(0));
    auto page = store(makePage(dpi, false), dpi);
    for (auto _ : state) benchmark::DoNotOptimize(scanbench::IsBlankPage(*page));
}

// The detector's OpenCV work on the page as a matrix: margin cut, deviation, threshold, close, contours.
void BM_PlainBlank(benchmark::State& state)
{
    const int dpi = static_cast<int>(state.range(0));
    const cv::Mat page = makePage(dpi, false);
    const int m = static_cast<int>(dpi * 3 / 25.4);
    for (auto _ : state) {
        const cv::Mat region = page(cv::Range(m, page.rows - m), cv::Range(m, page.cols - m)).clone();
        cv::Scalar mean, deviation;
        cv::meanStdDev(region, mean, deviation);
        cv::Mat dark;
        cv::threshold(region, dark, 220, 255, cv::THRESH_BINARY_INV);
        cv::morphologyEx(dark, dark, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(dark, contours, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
        int boxes = 0;
        for (const auto& c : contours) boxes += cv::boundingRect(c).area() > scanbench::minimumBoxArea(dpi);
        benchmark::DoNotOptimize(boxes);
    }
}

void BM_AutoIDCardscanDeskew(benchmark::State& state)
{
    auto page = store(makePage(300, true), 300);
    for (auto _ : state) {
        scanbench::CImageSave save;
        benchmark::DoNotOptimize(save.AutoIDCardscanDeskew(u"C:\\card.bmp", *page));
    }
}

// The deskew itself on the page's rows held in memory, into a buffer of the card's size.
void BM_PlainDeskew(benchmark::State& state)
{
    const cv::Mat page = makePage(300, true);
    std::vector<BYTE> out(size_t{1300} * 900);
    for (auto _ : state) {
        scanbench::IMGInFO info;
        info.inputDataHeight = page.rows;
        info.inputDataWidth = page.cols;
        info.inputDataChannels = 1;
        info.InputDataLineByte = page.cols;
        info.inputDataByteSize = page.cols * page.rows;
        info.intputDataDPI = 300;
        benchmark::DoNotOptimize(scanbench::DeskewIDCard(page.data, out.data(), out.size(), info, page.cols));
    }
}

BENCHMARK(BM_IsBlankPage)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainBlank)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoIDCardscanDeskew)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDeskew)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "scanbench-analysis-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made) ::setenv("PRINTSUITE_ROOT", made, 1);
    ps::fs::initRoot();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("page analysis in the page store against the plain OpenCV work",
                           {{"BM_IsBlankPage/300/real_time", "BM_PlainBlank/300/real_time", "<= 1.2"},
                            {"BM_IsBlankPage/600/real_time", "BM_PlainBlank/600/real_time", "<= 1.2"},
                            {"BM_AutoIDCardscanDeskew/real_time", "BM_PlainDeskew/real_time", "<= 1.2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (made) std::filesystem::remove_all(made);
    return 0;
}
