// Mapping views of the caller's page rows.
#include "row_views.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/debug.h"
#include "base/errors.h"
#include "fs/mapping.h"
#include "sysinfo/sysinfo.h"
#include "log.h"

namespace ImageWriter {

void* GetDataHandle(BYTE** rows, DWORD offset, const ImgWriterImage* image, DWORD length)
{
    if (!rows || !image) return nullptr;
    // In 64 bits: offset + length may pass 4 GiB, and must not wrap to a small number that passes.
    if (static_cast<uint64_t>(offset) + length > image->m_dwTotalSize) {
        imgwriter::log("ImageWriter::GetDataHandle : size error");
        return nullptr;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const DWORD granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
    const DWORD start = offset / granularity * granularity;
    const DWORD remainder = offset - start;
    void* base = MapViewOfFile(image->m_hFileMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, start,
                               static_cast<SIZE_T>(remainder) + length);
    if (!base) {
        imgwriter::log("MapViewOfFile error :(%d)", static_cast<int>(GetLastError()));
        return nullptr;
    }
    *rows = static_cast<BYTE*>(base) + remainder;
    return base;
}

}  // namespace ImageWriter

namespace imgwriter {

RowViews::RowViews(const ImgWriterImage& image, uint32_t stride, uint32_t rowBytes, Order order, uint64_t windowBytes)
    : image_(image), stride_(stride), rowBytes_(rowBytes), windowBytes_(windowBytes), order_(order)
{
    const uint64_t size = image.m_dwTotalSize;
    fitting_ = stride_ == 0 || size < rowBytes_ || image.m_iHeight <= 0
                   ? 0
                   : static_cast<int>(std::min<uint64_t>((size - rowBytes_) / stride_ + 1, image.m_iHeight));
}

RowViews::~RowViews()
{
    release(current_);
    release(next_);
    ahead_.reset();  // waits for the windows handed to it to be unmapped
}

void RowViews::release(Window& window)
{
    if (!window.base) return;
    if (ahead_)
        ahead_->unmap(window.base);
    else
        UnmapViewOfFile(window.base);
    window = {};
}

const BYTE* RowViews::row(int row)
{
    if (current_.holds(row)) return at(current_, row);
    release(current_);
    if (next_.holds(row)) {
        current_ = std::exchange(next_, {});
    } else {
        release(next_);
        if (!map(current_, row)) return nullptr;
    }
    mapNext();
    return at(current_, row);
}

bool RowViews::map(Window& window, int row)
{
    if (row < 0 || row >= image_.m_iHeight || stride_ == 0) return false;
    // Rows that both lie in the mapping and belong to the page; a window never reaches past either.
    if (row >= fitting_) {
        log("ImageWriter::GetDataHandle : size error");
        return false;
    }
    const int want = static_cast<int>(std::max<uint64_t>(1, windowBytes_ / stride_));
    int first, last;  // inclusive
    if (order_ == Order::TopDown) {
        first = row;
        last = std::min(fitting_ - 1, row + want - 1);
    } else {
        last = row;
        first = std::max(0, last - want + 1);
    }
    const uint64_t offset = first * stride_;
    const uint64_t length = (last - first) * stride_ + rowBytes_;
    BYTE* start = nullptr;
    void* base = ImageWriter::GetDataHandle(&start, static_cast<DWORD>(offset), &image_, static_cast<DWORD>(length));
    if (!base) return false;
    window = {base, start, first, last - first + 1};
    return true;
}

void RowViews::mapNext()
{
    if (next_.base) return;
    const int row = order_ == Order::TopDown ? current_.firstRow + current_.rowCount : current_.firstRow - 1;
    if (row < 0 || row >= fitting_) return;
    if (!ahead_) {
        // The reader has only begun the first window; the rest of it comes in faster from the thread too.
        ahead_.emplace();
        ahead_->populate(current_.first, (current_.rowCount - 1) * stride_ + rowBytes_);
    }
    if (map(next_, row)) ahead_->populate(next_.first, (next_.rowCount - 1) * stride_ + rowBytes_);
}

}  // namespace imgwriter
