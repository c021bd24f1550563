// Views of the caller's page mapping: the one view routine of the savers, and a walker that maps the rows in
// windows of many rows so that a page costs a few system calls instead of two a row.
#pragma once

#include <cstdint>
#include <optional>

#include "base/types.h"
#include "imgwriter/imgwriter.h"
#include "view_read_ahead.h"

namespace ImageWriter {

// Maps a view covering `length` bytes from `offset` of the caller's mapping and returns its base, to be
// passed to UnmapViewOfFile; `*rows` points at the requested first byte. Null (logged) when the range
// exceeds m_dwTotalSize or the view cannot be mapped. The caller's mapping is never closed or resized.
void* GetDataHandle(BYTE** rows, DWORD offset, const ImgWriterImage* image, DWORD length);

}  // namespace ImageWriter

namespace imgwriter {

// A window of about this many bytes is mapped at once.
inline constexpr uint64_t kRowWindowBytes = 2u << 20;

// Hands out the rows of a page in the order a saver needs them, mapping a window of rows at a time. While the
// saver works through one window the next is already mapped, and a read-ahead thread brings it into the
// page tables and unmaps the windows left behind.
class RowViews {
public:
    enum class Order { TopDown, BottomUp };

    // `stride` is the distance between row starts, `rowBytes` how many bytes of each row are read.
    RowViews(const ImgWriterImage& image, uint32_t stride, uint32_t rowBytes, Order order,
             uint64_t windowBytes = kRowWindowBytes);
    ~RowViews();
    RowViews(const RowViews&) = delete;
    RowViews& operator=(const RowViews&) = delete;

    // The bytes of row `row`, or null when the row lies beyond the mapping's size or cannot be mapped. They
    // stay readable until the next call: the window they lie in may then be unmapped.
    const BYTE* row(int row);

private:
    struct Window {
        void* base = nullptr;
        BYTE* first = nullptr;  // start of row firstRow
        int firstRow = 0;
        int rowCount = 0;
        bool holds(int row) const { return row >= firstRow && row < firstRow + rowCount; }
    };
    // Maps the window that starts at `row` in reading order. False (logged) when it cannot be mapped.
    bool map(Window& window, int row);
    // Maps the window after the current one, if the page has one, and hands it to the read-ahead.
    void mapNext();
    void release(Window& window);
    const BYTE* at(const Window& window, int row) const
    {
        return window.first + static_cast<uint64_t>(row - window.firstRow) * stride_;
    }

    const ImgWriterImage& image_;
    uint64_t stride_;
    uint64_t rowBytes_;
    uint64_t windowBytes_;
    Order order_;
    int fitting_;  // rows that lie wholly in the mapping, at most the page's height
    Window current_;
    Window next_;
    std::optional<ViewReadAhead> ahead_;  // started when a page needs a second window
};

}  // namespace imgwriter
