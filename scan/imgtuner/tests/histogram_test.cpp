// Histograms and their statistics against OpenCV and the standard library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

// Feeds colour rasters to GetHistogramData and checks counts, means, deviations and medians
// against OpenCV and a plain sort. The record orders its parts differently: histograms 0 to 2
// follow the pixel bytes and 3 is gray, while the statistics put gray at 0 and the bytes at 1 to
// 3. histogramOf starts from a zeroed record, which matters because the library adds its counts to
// what is already there.
ST_HISTOGRAM histogramOf(Raster& r)
{
    ST_HISTOGRAM h{};
    EXPECT_EQ(imgTuner().GetHistogramData(&h, r.img, r.data()), 0);
    return h;
}

// A colour raster whose every byte is the next value of `values`.
Raster grayPixels(const std::vector<int>& values)
{
    Raster r(static_cast<int>(values.size()), 1, 24);
    // With three equal bytes per pixel, gray is (v + v + v) / 3 = v, so all four histograms and
    // statistics must agree.
    for (size_t i = 0; i < values.size(); ++i) std::fill_n(r.data() + 3 * i, 3, static_cast<uint8_t>(values[i]));
    return r;
}

// Takes the lower of the two middle values and never averages them: 10 values give index (10 + 1)
// / 2 - 1 = 4, the fifth smallest. The plane needs at least one pixel.
double lowerMedian(cv::Mat plane)
{
    std::vector<uint8_t> v(plane.begin<uint8_t>(), plane.end<uint8_t>());
    std::sort(v.begin(), v.end());
    return v[(v.size() + 1) / 2 - 1];
}

}  // namespace

TEST(ImgTunerHistogram, MatchesOpenCvCountsMeansAndDeviations)
{
    // 211 pixels fill 633 of the 640 bytes in a row. The other 7 are random too, and would spoil
    // the counts if they were taken for pixels.
    Raster r = Raster::random(211, 37, 24, 17, 640);
    const ST_HISTOGRAM h = histogramOf(r);
    const double n = 211 * 37;
    EXPECT_EQ(h.iPixelCount, 211 * 37);

    cv::Mat planes[4];
    cv::split(r.mat(), planes);
    cv::Mat sum;
    // Summed in 32 bits, since an 8-bit add would stop at 255. The division by 3 below truncates,
    // so 100 + 100 + 101 gives 100.
    cv::add(planes[0], planes[1], sum, cv::noArray(), CV_32S);
    cv::add(sum, planes[2], sum, cv::noArray(), CV_32S);
    planes[3].create(sum.size(), CV_8UC1);
    std::transform(sum.begin<int>(), sum.end<int>(), planes[3].begin<uint8_t>(), [](int s) { return s / 3; });

    for (int k = 0; k < 4; ++k) {
        cv::Mat counts;
        const int channels[] = {0};
        const int bins[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::calcHist(&planes[k], 1, channels, cv::Mat(), counts, 1, bins, ranges);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(h.iHistogram[k][i], counts.at<float>(i)) << "histogram " << k << ", value " << i;

        const int stat = k == 3 ? 0 : k + 1;  // statistics put gray first
        cv::Scalar mean, dev;
        cv::meanStdDev(planes[k], mean, dev);
        EXPECT_NEAR(h.dMean[stat], mean[0], 1e-9) << k;
        // OpenCV divides by n and the library by n - 1; the factor sqrt(n / (n - 1)) converts one
        // to the other.
        EXPECT_NEAR(h.dStdDev[stat], dev[0] * std::sqrt(n / (n - 1)), 1e-9) << k;
        EXPECT_EQ(h.dMedian[stat], lowerMedian(planes[k])) << k;
    }
}

TEST(ImgTunerHistogram, MedianIsAValueSomePixelHas)
{
    struct Case {
        std::vector<int> pixels;
        double median;
    };
    // In the first case the fifth of ten values is already 3. In the second it is 2, where
    // averaging the middle pair would give 2.5, a value no pixel has.
    const Case cases[] = {
        {{2, 2, 2, 2, 3, 3, 3, 3, 3, 3}, 3},
        {{2, 2, 2, 2, 2, 3, 3, 3, 3, 3}, 2},
        {{0, 0, 0, 2, 2, 2, 2, 2, 2, 2}, 2},
        {{7}, 7},
        {{0}, 0},
        {{255, 255}, 255},
    };
    for (const Case& c : cases) {
        Raster r = grayPixels(c.pixels);
        const ST_HISTOGRAM h = histogramOf(r);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(h.dMedian[k], c.median) << c.pixels.size() << " pixels, statistic " << k;
    }
}

TEST(ImgTunerHistogram, OnePixelHasNoDeviation)
{
    // With one pixel n - 1 is 0, so the deviation has to come out as 0 and not as the result of 0
    // / 0.
    Raster r = grayPixels({200});
    const ST_HISTOGRAM h = histogramOf(r);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(h.dStdDev[k], 0) << k;
        EXPECT_EQ(h.dMean[k], 200) << k;
    }
}

TEST(ImgTunerHistogram, CountsAddToTheCallersRecord)
{
    Raster r = grayPixels({5, 5, 9});
    ST_HISTOGRAM h{};
    ASSERT_EQ(imgTuner().GetHistogramData(&h, r.img, r.data()), 0);
    ASSERT_EQ(imgTuner().GetHistogramData(&h, r.img, r.data()), 0);
    // Two 5s per call make 4 after two calls, and the single gray 9 makes 2. The pixel count is
    // set anew each time and stays 3.
    EXPECT_EQ(h.iHistogram[0][5], 4);
    EXPECT_EQ(h.iHistogram[3][9], 2);
    EXPECT_EQ(h.iPixelCount, 3);
}

TEST(ImgTunerHistogram, RefusesGrayRastersAndLeavesTheRecord)
{
    Raster gray = Raster::random(10, 3, 8, 2);
    ST_HISTOGRAM h{};
    // A count no raster can have, so any write to the field shows.
    h.iPixelCount = -7;
    EXPECT_EQ(imgTuner().GetHistogramData(&h, gray.img, gray.data()), 1);
    EXPECT_EQ(h.iPixelCount, -7);
    // The bin of the first pixel would be above 0 if counting had begun before the depth was
    // checked.
    EXPECT_EQ(h.iHistogram[0][gray.data()[0]], 0);

    Raster colour = Raster::random(10, 3, 24, 2);
    EXPECT_EQ(imgTuner().GetHistogramData(nullptr, colour.img, colour.data()), 1);
    EXPECT_EQ(imgTuner().GetHistogramData(&h, colour.img, nullptr), 1);
}
