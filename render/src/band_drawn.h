// What drawing changed in the band of 32-bit pixels since it was last white: per band row, the
// columns from the leftmost to the rightmost pixel written, so the band reset whitens only those.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace render {

// Every writer of the band marks where it writes; pixels outside the marks are white. A band of
// text and a few fills is mostly paper, and whitening 5 MB after every band is memory traffic the
// band threads share; whitening the marked spans only is what keeps them apart.
class BandDrawnArea {
public:
    // Columns [x0, x1) of band rows [y0, y1) may have been written.
    void mark(uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1)
    {
        if (y1 <= y0 || x1 <= x0) return;
        if (rows_.size() < y1) rows_.resize(y1);
        for (uint32_t y = y0; y < y1; ++y) {
            Span& span = rows_[y];
            span.left = std::min(span.left, x0);
            span.right = std::max(span.right, x1);
        }
        top_ = std::min(top_, y0);
        bottom_ = std::max(bottom_, y1);
    }

    // Columns [left, right) of band row y that may differ from white, clipped to the band's width;
    // none when left >= right.
    std::pair<uint32_t, uint32_t> columns(uint32_t y, uint32_t width) const
    {
        if (all_) return {0, width};
        if (y < top_ || y >= bottom_) return {0, 0};
        return {rows_[y].left, std::min(rows_[y].right, width)};
    }

    // Band rows [y0, y1) are white again (their marked spans were whitened by whoever read them
    // last). A band marked whole stays marked: its other rows are still unknown.
    void whitenedRows(uint32_t y0, uint32_t y1)
    {
        if (all_) return;
        for (uint32_t y = std::max(y0, top_); y < std::min(y1, bottom_); ++y) rows_[y] = Span{};
    }

    bool whole() const { return all_; }

    // Anything in the band may have been written (writers that do not say where).
    void markAll() { all_ = true; }

    // Whitens what was marked in a band of width x lines pixels and forgets the marks. The marks
    // are clipped to the band, so a mark can never whiten past it.
    void whiten(uint32_t* band, uint32_t width, uint32_t lines)
    {
        if (all_) {
            std::memset(band, 0xFF, static_cast<size_t>(width) * lines * 4);
        } else {
            for (uint32_t y = top_; y < std::min(bottom_, lines); ++y) {
                const Span& span = rows_[y];
                const uint32_t right = std::min(span.right, width);
                if (span.left < right)
                    std::memset(band + static_cast<size_t>(y) * width + span.left, 0xFF, (right - span.left) * 4u);
            }
        }
        forget();
    }

    // The band was whitened whole: nothing is marked.
    void forget()
    {
        for (uint32_t y = top_; y < std::min<size_t>(bottom_, rows_.size()); ++y) rows_[y] = Span{};
        top_ = UINT32_MAX;
        bottom_ = 0;
        all_ = false;
    }

private:
    struct Span {
        uint32_t left = UINT32_MAX, right = 0;  // nothing drawn while left >= right
    };
    std::vector<Span> rows_;
    uint32_t top_ = UINT32_MAX, bottom_ = 0;  // the marked rows lie in [top_, bottom_)
    bool all_ = false;
};

}  // namespace render
