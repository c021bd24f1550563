// Histograms of a colour raster and their mean, median and standard deviation.
#include <cmath>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

constexpr int kGray = 3;  // index of the gray histogram in iHistogram

struct Statistics {
    double mean = 0;
    double median = 0;
    double stdDev = 0;
};

Statistics statisticsOf(const int32_t (&h)[256], int64_t n)
{
    Statistics s;
    int64_t sum = 0;
    for (int i = 0; i < 256; ++i) sum += int64_t{i} * h[i];
    s.mean = static_cast<double>(sum) / static_cast<double>(n);

    // Sample deviation; a single pixel has none.
    if (n > 1) {
        double squares = 0;
        for (int i = 0; i < 256; ++i) squares += h[i] * (i - s.mean) * (i - s.mean);
        s.stdDev = std::sqrt(squares / static_cast<double>(n - 1));
    }

    // Lower median: a value some pixel really has, even when the count is even.
    const int64_t half = (n + 1) / 2;
    int64_t cumulative = 0;
    int i = 0;
    for (; i < 255; ++i) {
        cumulative += h[i];
        if (cumulative >= half) break;
    }
    s.median = i;
    return s;
}

}  // namespace

extern "C" int32_t GetHistogramData(ST_HISTOGRAM* result, ST_IMG img, uint8_t* pixels)
{
    // Only colour rasters are counted; a gray one would come back with empty histograms.
    if (!result || !pixels || img.iBitCount != 24 || !hasRows(img)) return rejected();

    const int64_t n = int64_t{img.iHeight} * img.iWidth;
    result->iPixelCount = static_cast<int32_t>(n);
    auto& h = result->iHistogram;
    for (int32_t r = 0; r < img.iHeight; ++r) {
        const uint8_t* p = rowOf(img, pixels, r);
        for (int32_t x = 0; x < img.iWidth; ++x, p += 3) {
            ++h[0][p[0]];
            ++h[1][p[1]];
            ++h[2][p[2]];
            ++h[kGray][(p[0] + p[1] + p[2]) / 3];
        }
    }

    // Statistics in the record's order: gray first, then bytes 0, 1, 2.
    constexpr int kOrder[4] = {kGray, 0, 1, 2};
    for (int k = 0; k < 4; ++k) {
        const Statistics s = statisticsOf(h[kOrder[k]], n);
        result->dMean[k] = s.mean;
        result->dMedian[k] = s.median;
        result->dStdDev[k] = s.stdDev;
    }
    return kDone;
}
