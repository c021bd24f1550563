// Streams over global memory blocks: the bytes stay in the block, which the stream may own.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "memory/global_memory.h"
#include "ole/objbase.h"

namespace {

// Gives a movable global memory block the IStream interface. Each access locks the block just for
// its copy, and writing past the block's end reallocates it. The stream keeps its own size apart
// from the block's, because the block grows ahead of the data; reads, seeks from the end and Stat
// go by the stream's size. CreateStreamOnHGlobal makes the object over a given or a new block, and
// GetHGlobalFromStream hands that block back out.
class HGlobalStream final : public ps::com::Object<IStream, IID_IStream> {
public:
    HGlobalStream(HGLOBAL block, bool owns) : block_(block), owns_(owns), size_(GlobalSize(block)) {}


    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        const uint64_t size = size_;
        // A position at or past the end reads nothing; testing that first keeps size - position_
        // from wrapping below zero.
        ULONG n = position_ >= size ? 0 : static_cast<ULONG>(std::min<uint64_t>(bytes, size - position_));
        if (n) {
            auto* base = static_cast<const BYTE*>(GlobalLock(block_));
            if (!base)
                return E_FAIL;
            std::memcpy(buffer, base + position_, n);
            GlobalUnlock(block_);
        }
        position_ += n;
        if (read)
            *read = n;
        // A short read is S_FALSE, which still counts as success. With 1 byte left, a request for
        // 8 returns S_FALSE and a count of 1.
        return n == bytes ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override
    {
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        uint64_t end = position_ + bytes;
        // Checked before anything changes, so a refused write leaves the block, the size and the
        // position as they were.
        if (end > kLimit)
            return STG_E_MEDIUMFULL;
        if (end > GlobalSize(block_)) {
            // Doubling keeps a stream written band by band at amortised constant cost per byte.
            const uint64_t capacity = std::min<uint64_t>(kLimit, std::max<uint64_t>(end, GlobalSize(block_) * 2));
            // If the doubled block cannot be had, the exact size is tried before giving up. With a
            // 4000-byte block and an end of 5000, that is 8000 first, then 5000.
            if (!GlobalReAlloc(block_, static_cast<SIZE_T>(capacity), GMEM_MOVEABLE) &&
                !GlobalReAlloc(block_, static_cast<SIZE_T>(end), GMEM_MOVEABLE))
                return STG_E_MEDIUMFULL;
        }
        if (bytes) {
            auto* base = static_cast<BYTE*>(GlobalLock(block_));
            if (!base)
                return E_FAIL;
            std::memcpy(base + position_, buffer, bytes);
            GlobalUnlock(block_);
        }
        position_ = end;
        // Overwriting bytes in the middle must not shorten the stream.
        size_ = std::max(size_, end);
        if (written)
            *written = bytes;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(size_); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        int64_t to = base + move.QuadPart;
        // Only positions before the start are refused. One past the end is accepted, and the next
        // Read there returns no bytes.
        if (to < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(to);
        if (position)
            position->QuadPart = position_;
        return S_OK;
    }

    // Reallocates the block to exactly this size, giving up room that Write had reserved. The
    // position stays where it was, even if it is now past the end.
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        if (size.QuadPart > kLimit)
            return STG_E_MEDIUMFULL;
        if (!GlobalReAlloc(block_, static_cast<SIZE_T>(size.QuadPart), GMEM_MOVEABLE))
            return STG_E_MEDIUMFULL;
        size_ = size.QuadPart;
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = size_;
        return S_OK;
    }

    // For GetHGlobalFromStream. Ownership does not move: a stream that owns the block still frees
    // it.
    HGLOBAL block() const { return block_; }

private:
    ~HGlobalStream()
    {
        if (owns_)
            GlobalFree(block_);
    }

    static constexpr uint64_t kLimit = 0xFFFFFFFFu;

    HGLOBAL block_;
    bool owns_;
    uint64_t size_;
    uint64_t position_ = 0;
};

}  // namespace

extern "C" {

// With deleteOnRelease the stream frees the block when it is destroyed, whether the caller passed
// the block or it was allocated here. Without it the block outlives the stream and is the caller's
// to free.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!global) {
        global = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!global)
            return E_OUTOFMEMORY;
    } else if (GlobalFlags(global) & GMEM_INVALID_HANDLE) {
        return E_INVALIDARG;
    }
    *stream = new HGlobalStream(global, deleteOnRelease != FALSE);
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global)
{
    // The cast tells this class from other IStream implementations, which have no block to give.
    auto* s = dynamic_cast<HGlobalStream*>(stream);
    if (!s || !global)
        return E_INVALIDARG;
    *global = s->block();
    return S_OK;
}

}  // extern "C"
