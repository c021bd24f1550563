// Mapping views of the caller's page rows.
#include "row_views.h"

#include <algorithm>
#include <cstdio>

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

RowViews::RowViews(const ImgWriterImage& image, uint32_t stride, uint32_t rowBytes, Order order)
    : image_(image), stride_(stride), rowBytes_(rowBytes), order_(order)
{
}

RowViews::~RowViews()
{
    unmap();
}

void RowViews::unmap()
{
    if (base_) UnmapViewOfFile(base_);
    base_ = nullptr;
    first_ = nullptr;
    rowCount_ = 0;
}

const BYTE* RowViews::row(int row)
{
    if (row >= firstRow_ && row < firstRow_ + rowCount_) return first_ + static_cast<uint64_t>(row - firstRow_) * stride_;
    unmap();
    if (row < 0 || row >= image_.m_iHeight || stride_ == 0) return nullptr;

    // Rows that both lie in the mapping and belong to the page; a window never reaches past either.
    const uint64_t size = image_.m_dwTotalSize;
    if (row * stride_ + rowBytes_ > size) {
        log("ImageWriter::GetDataHandle : size error");
        return nullptr;
    }
    const int fitting = static_cast<int>(std::min<uint64_t>((size - rowBytes_) / stride_ + 1, image_.m_iHeight));
    const int want = static_cast<int>(std::max<uint64_t>(1, kRowWindowBytes / stride_));
    int first, last;  // inclusive
    if (order_ == Order::TopDown) {
        first = row;
        last = std::min(fitting - 1, row + want - 1);
    } else {
        last = std::min(row, fitting - 1);
        first = std::max(0, last - want + 1);
    }
    const uint64_t offset = first * stride_;
    const uint64_t length = (last - first) * stride_ + rowBytes_;
    BYTE* start = nullptr;
    base_ = ImageWriter::GetDataHandle(&start, static_cast<DWORD>(offset), &image_, static_cast<DWORD>(length));
    if (!base_) return nullptr;
    first_ = start;
    firstRow_ = first;
    rowCount_ = last - first + 1;
    return first_ + static_cast<uint64_t>(row - firstRow_) * stride_;
}

}  // namespace imgwriter
