// A 24-bit BMP left in its stream, checked as the whole-file reader checks it.
#include "stream_bmp.h"

#include "base/endian.h"
#include "gdi/picture_limit.h"
#include "memory/global_memory.h"
#include "ole/picture_bitmap.h"

namespace Gdiplus::detail {

namespace {

// Takes a 24-bit BMP from a stream's current position without loading its pixels. The open call
// checks the headers and notes where the rows lie; a Rows object then makes one pass over them,
// pointing into the stream's own global memory block where there is one and otherwise seeking and
// reading row by row. Those reads, like open and readFile, move the position of the one shared
// stream.
bool seekTo(IStream* stream, uint64_t at)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(at);
    return SUCCEEDED(stream->Seek(to, STREAM_SEEK_SET, nullptr));
}

bool readExactly(IStream* stream, void* into, ULONG bytes)
{
    ULONG got = 0;
    return SUCCEEDED(stream->Read(into, bytes, &got)) && got == bytes;
}

}  // namespace

std::unique_ptr<StreamBmp> StreamBmp::open(IStream* stream)
{
    ULARGE_INTEGER position{};
    STATSTG stat{};
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
        stat.cbSize.QuadPart < position.QuadPart)
        return nullptr;
    const uint64_t start = position.QuadPart, size = stat.cbSize.QuadPart - start;
    std::vector<uint8_t> h(54);
    const bool read = size >= h.size() && readExactly(stream, h.data(), static_cast<ULONG>(h.size()));
    // Puts the position back whether or not the headers could be read, so that after a refusal the
    // caller can decode the same bytes from the same place.
    seekTo(stream, start);
    if (!read || h[0] != 'B' || h[1] != 'M') return nullptr;
    // The whole-file reader's checks, so that a bitmap taken here is one it would have decoded.
    const uint32_t rowsAt = ps::le32(&h[10]), headerSize = ps::le32(&h[14]);
    const auto width = static_cast<int32_t>(ps::le32(&h[18])), height = static_cast<int32_t>(ps::le32(&h[22]));
    if (headerSize < 40 || headerSize > 124 || 14 + uint64_t{headerSize} > size || width <= 0 || width > 65536 ||
        height == 0 || height > 65536 || height < -65536 || ps::le16(&h[26]) != 1 || ps::le16(&h[28]) != 24 ||
        ps::le32(&h[30]) != 0 /* BI_RGB */)
        return nullptr;
    // A negative height means rows stored top-down. It is widened to 64 bits before its sign is
    // changed.
    const uint64_t rows = height < 0 ? -int64_t{height} : height;
    // Rounds up to whole 32-bit units: width 2 gives (48 + 31) / 32 * 4 = 8 bytes, 6 of pixels and
    // 2 of padding.
    const uint64_t stride = (uint64_t(width) * 24 + 31) / 32 * 4;
    // rowsAt is compared with size before the subtraction, which would otherwise wrap to a huge
    // unsigned number.
    if (uint64_t(width) * rows > ps::gdi::kLargestPicturePixels || rowsAt < 14 + uint64_t{headerSize} ||
        rowsAt > size || size - rowsAt < stride * rows)
        return nullptr;
    std::unique_ptr<StreamBmp> bmp(new StreamBmp(stream, start));
    // Balanced by the Release in the destructor.
    stream->AddRef();
    bmp->rowsAt_ = rowsAt;
    bmp->stride_ = stride;
    bmp->width_ = width;
    bmp->height_ = static_cast<int>(rows);
    bmp->topDown_ = height < 0;
    bmp->headers_ = std::move(h);
    return bmp;
}

StreamBmp::~StreamBmp() { stream_->Release(); }

StreamBmp::Rows::Rows(const StreamBmp& bmp) : bmp_(bmp)
{
    HGLOBAL block = nullptr;
    if (FAILED(GetHGlobalFromStream(bmp.stream_, &block)) || !block) return;
    const auto* base = static_cast<const uint8_t*>(GlobalLock(block));
    if (!base) return;
    // Set before the size check, so the destructor unlocks the block even when it is too short and
    // the rows are read through the stream instead.
    block_ = block;
    // The stream may have been written since the bitmap was made; its block must still hold every row.
    if (GlobalSize(block) >= bmp.start_ + bmp.rowsAt_ + bmp.stride_ * static_cast<uint64_t>(bmp.height_))
        file_ = base + bmp.start_;
}

StreamBmp::Rows::~Rows()
{
    if (block_) GlobalUnlock(block_);
}

const uint8_t* StreamBmp::Rows::row(int y)
{
    if (y < 0 || y >= bmp_.height_) return nullptr;
    // A bottom-up file holds its last row first: with height 2 and stride 8, row 0 lies 8 bytes
    // past rowsAt_.
    const uint64_t at = bmp_.rowsAt_ + (bmp_.topDown_ ? y : bmp_.height_ - 1 - y) * bmp_.stride_;
    if (file_) return file_ + at;
    // Holds the pixels without their padding. The next call overwrites it, so a row read this way
    // must be used before then.
    buffer_.resize(static_cast<size_t>(bmp_.width_) * 3);
    if (!seekTo(bmp_.stream_, bmp_.start_ + at) ||
        !readExactly(bmp_.stream_, buffer_.data(), static_cast<ULONG>(buffer_.size())))
        return nullptr;
    return buffer_.data();
}

std::vector<uint8_t> StreamBmp::readFile() const
{
    std::vector<uint8_t> bytes;
    if (seekTo(stream_, start_)) bytes = ps::ole::readToEnd(stream_);
    return bytes;
}

}  // namespace Gdiplus::detail
