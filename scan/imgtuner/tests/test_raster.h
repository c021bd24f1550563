// Rasters for the tests: an ST_IMG with its own pixel buffer, viewable as an OpenCV matrix.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "imgtuner/imgtuner.h"

struct Raster {
    ST_IMG img{};
    std::vector<uint8_t> bytes;

    // lineBytes 0 means the minimal row length for the width and depth.
    Raster(int width, int height, int bits, int lineBytes = 0, uint8_t fill = 0)
    {
        img.iWidth = width;
        img.iHeight = height;
        img.iBitCount = bits;
        img.iLineBytes = lineBytes ? lineBytes : (width * bits + 7) / 8;
        img.iResolution = 300;
        bytes.assign(static_cast<size_t>(img.iLineBytes) * height, fill);
    }

    uint8_t* data() { return bytes.data(); }
    uint8_t* row(int r) { return bytes.data() + static_cast<size_t>(r) * img.iLineBytes; }

    // A view of the pixels (8, 24 or 32 bits) with the raster's own row length.
    cv::Mat mat() { return cv::Mat(img.iHeight, img.iWidth, CV_8UC(img.iBitCount / 8), bytes.data(), img.iLineBytes); }

    static Raster fromMat(const cv::Mat& m)
    {
        Raster r(m.cols, m.rows, static_cast<int>(m.elemSize()) * 8);
        m.copyTo(r.mat());
        return r;
    }

    static Raster random(int width, int height, int bits, uint64_t seed, int lineBytes = 0)
    {
        Raster r(width, height, bits, lineBytes);
        cv::RNG rng(seed);
        cv::Mat all(1, static_cast<int>(r.bytes.size()), CV_8UC1, r.bytes.data());
        rng.fill(all, cv::RNG::UNIFORM, 0, 256);
        return r;
    }
};

// A 1-bit raster as 8-bit 0 (black) / 255 (white), pixels only.
inline cv::Mat unpackBits(Raster& r)
{
    cv::Mat out(r.img.iHeight, r.img.iWidth, CV_8UC1);
    for (int y = 0; y < r.img.iHeight; ++y)
        for (int x = 0; x < r.img.iWidth; ++x) out.at<uint8_t>(y, x) = (r.row(y)[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return out;
}

// True when two matrices of the same type and size hold the same bytes.
inline bool sameBytes(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}
