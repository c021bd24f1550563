// Views of the caller's page mapping: the one view routine of the savers, and a walker that maps the rows in
// windows of many rows so that a page costs a few system calls instead of two a row.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "imgwriter/imgwriter.h"

namespace ImageWriter {

// Maps a view covering `length` bytes from `offset` of the caller's mapping and returns its base, to be
// passed to UnmapViewOfFile; `*rows` points at the requested first byte. Null (logged) when the range
// exceeds m_dwTotalSize or the view cannot be mapped. The caller's mapping is never closed or resized.
void* GetDataHandle(BYTE** rows, DWORD offset, const ImgWriterImage* image, DWORD length);

}  // namespace ImageWriter

namespace imgwriter {

// Hands out the rows of a page in the order a saver needs them, mapping a window of rows at a time.
class RowViews {
public:
    enum class Order { TopDown, BottomUp };

    // `stride` is the distance between row starts, `rowBytes` how many bytes of each row are read.
    RowViews(const ImgWriterImage& image, uint32_t stride, uint32_t rowBytes, Order order);
    ~RowViews();
    RowViews(const RowViews&) = delete;
    RowViews& operator=(const RowViews&) = delete;

    // The bytes of row `row`, or null when the row lies beyond the mapping's size or cannot be mapped.
    const BYTE* row(int row);

private:
    void unmap();

    const ImgWriterImage& image_;
    uint64_t stride_;
    uint64_t rowBytes_;
    Order order_;
    void* base_ = nullptr;
    BYTE* first_ = nullptr;  // start of row firstRow_
    int firstRow_ = 0;
    int rowCount_ = 0;
};

// A window of about this many bytes is mapped at once.
inline constexpr uint64_t kRowWindowBytes = 4u << 20;

}  // namespace imgwriter
