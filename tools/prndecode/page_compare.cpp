// Cell and square tone differences between a decoded page and its reference.
#include "page_compare.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace prn {
namespace {

// Sums of the three channel tones over every kCell x kCell cell of the w x h area, the picture
// read upright or turned by 180 degrees about its own size. Grey pictures count as three equal
// channels.
struct CellSums {
    uint32_t columns = 0, rows = 0;
    std::vector<double> sums;     // columns x rows x 3
    std::vector<uint32_t> counts; // pixels per cell
};

CellSums cellSums(const Picture& p, uint32_t w, uint32_t h, bool turned)
{
    CellSums c;
    c.columns = (w + kCell - 1) / kCell;
    c.rows = (h + kCell - 1) / kCell;
    c.sums.assign(size_t(c.columns) * c.rows * 3, 0);
    c.counts.assign(size_t(c.columns) * c.rows, 0);
    // A row's tones are summed per cell in integers first: each is a whole number well inside a
    // double's exact range, so the cell sums come out the same as pixel by pixel, in a fraction of
    // the time (a page at the printer's resolution holds tens of millions of pixels).
    std::vector<uint32_t> rowSums(size_t(c.columns) * 3);
    std::vector<uint8_t> upright(size_t(w) * p.channels);
    for (uint32_t y = 0; y < h; ++y) {
        uint32_t sy = turned ? p.height - 1 - y : y;
        const uint8_t* row = p.pixels.data() + size_t(sy) * p.width * p.channels;
        if (turned) {
            // The turned row's first pixel is the source row's last one.
            for (uint32_t x = 0; x < w; ++x)
                std::copy_n(row + size_t(p.width - 1 - x) * p.channels, p.channels, upright.data() + size_t(x) * p.channels);
            row = upright.data();
        }
        std::fill(rowSums.begin(), rowSums.end(), 0);
        for (uint32_t cx = 0; cx < c.columns; ++cx) {
            uint32_t end = std::min(w, (cx + 1) * kCell);
            uint32_t* sum = &rowSums[size_t(cx) * 3];
            if (p.channels == 3) {
                for (uint32_t x = cx * kCell; x < end; ++x) {
                    sum[0] += row[3 * x];
                    sum[1] += row[3 * x + 1];
                    sum[2] += row[3 * x + 2];
                }
            } else {
                for (uint32_t x = cx * kCell; x < end; ++x) sum[0] += row[size_t(x) * p.channels];
                sum[1] = sum[2] = sum[0];
            }
        }
        size_t cellRow = size_t(y / kCell) * c.columns;
        for (uint32_t cx = 0; cx < c.columns; ++cx) {
            size_t cell = cellRow + cx;
            for (int ch = 0; ch < 3; ++ch) c.sums[cell * 3 + ch] += rowSums[size_t(cx) * 3 + ch];
            c.counts[cell] += std::min(w, (cx + 1) * kCell) - cx * kCell;
        }
    }
    return c;
}

PageDifference difference(const CellSums& a, const CellSums& b)
{
    PageDifference d;
    double pixels = 0;
    for (size_t cell = 0; cell < a.counts.size(); ++cell) {
        double n = a.counts[cell];
        pixels += n;
        for (int ch = 0; ch < 3; ++ch) d.mean[ch] += std::abs(a.sums[cell * 3 + ch] - b.sums[cell * 3 + ch]);
    }
    for (double& m : d.mean) m = pixels ? m / pixels : 0;
    constexpr uint32_t cellsPerSquare = kSquare / kCell;
    for (uint32_t sy = 0; sy < a.rows; sy += cellsPerSquare)
        for (uint32_t sx = 0; sx < a.columns; sx += cellsPerSquare) {
            double sa[3] = {}, sb[3] = {}, n = 0;
            for (uint32_t cy = sy; cy < std::min(a.rows, sy + cellsPerSquare); ++cy)
                for (uint32_t cx = sx; cx < std::min(a.columns, sx + cellsPerSquare); ++cx) {
                    size_t cell = size_t(cy) * a.columns + cx;
                    n += a.counts[cell];
                    for (int ch = 0; ch < 3; ++ch) {
                        sa[ch] += a.sums[cell * 3 + ch];
                        sb[ch] += b.sums[cell * 3 + ch];
                    }
                }
            for (int ch = 0; ch < 3; ++ch) {
                double diff = n ? std::abs(sa[ch] - sb[ch]) / n : 0;
                if (diff > d.worstSquare) {
                    d.worstSquare = diff;
                    d.squareX = sx * kCell;
                    d.squareY = sy * kCell;
                }
            }
        }
    return d;
}

}  // namespace

PageDifference comparePages(const Picture& page, const Picture& reference)
{
    uint32_t w = std::min(page.width, reference.width), h = std::min(page.height, reference.height);
    CellSums ref = cellSums(reference, w, h, false);
    PageDifference upright = difference(cellSums(page, w, h, false), ref);
    PageDifference turned = difference(cellSums(page, w, h, true), ref);
    turned.turned = true;
    auto score = [](const PageDifference& d) { return d.mean[0] + d.mean[1] + d.mean[2] + d.worstSquare; };
    return score(turned) < score(upright) ? turned : upright;
}

}  // namespace prn
