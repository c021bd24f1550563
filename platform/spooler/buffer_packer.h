// Fills a caller's buffer the platform's way: records first, their strings and blobs packed after them.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/types.h"

namespace ps::spool {

// Lays out `count` records of `recordSize` bytes at the start of the buffer and the data they point to
// after them. It runs the caller's fill twice: once to measure (nothing is written and every pointer
// handed out is null), once to write. So a short buffer is detected before a single byte is touched.
class BufferPacker {
public:
    // The text and its terminator; null when measuring.
    LPWSTR string(std::u16string_view text)
    {
        size_t at = reserve(2, (text.size() + 1) * sizeof(WCHAR));
        if (!writing_) return nullptr;
        auto* p = reinterpret_cast<LPWSTR>(base_ + at);
        if (!text.empty()) std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
        p[text.size()] = 0;
        return p;
    }

    // Raw bytes aligned for a record (a DEVMODE); null when measuring or for no bytes.
    void* blob(std::string_view bytes)
    {
        if (bytes.empty()) return nullptr;
        size_t at = reserve(8, bytes.size());
        if (!writing_) return nullptr;
        std::memcpy(base_ + at, bytes.data(), bytes.size());
        return base_ + at;
    }

    bool writing() const { return writing_; }

    // Runs fill(index, packer) -> Record for each record. Returns FALSE with ERROR_INSUFFICIENT_BUFFER
    // and *needed set when the buffer is null or short; else writes everything.
    template <class Record, class Fill>
    static BOOL pack(LPBYTE buffer, DWORD size, LPDWORD needed, size_t count, Fill&& fill)
    {
        BufferPacker measure(nullptr, count * sizeof(Record));
        for (size_t i = 0; i < count; ++i) (void)fill(i, measure);
        size_t total = measure.used_;
        if (needed) *needed = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(total);
        if (size < total || (!buffer && total > 0)) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
        BufferPacker writer(buffer, count * sizeof(Record));
        for (size_t i = 0; i < count; ++i) {
            Record record = fill(i, writer);
            std::memcpy(buffer + i * sizeof(Record), &record, sizeof(Record));
        }
        return TRUE;
    }

private:
    BufferPacker(LPBYTE base, size_t recordsSize) : base_(base), used_(recordsSize), writing_(base != nullptr) {}

    size_t reserve(size_t alignment, size_t bytes)
    {
        size_t at = (used_ + alignment - 1) / alignment * alignment;
        used_ = at + bytes;
        return at;
    }

    LPBYTE base_;
    size_t used_;
    bool writing_;
};

}  // namespace ps::spool
