// Allocation of the work planes from blocks kept between bands, with a hook that fails one block on request.
#include "work_planes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace cms {

namespace {

std::atomic<int> failBlock{0};

// The blocks of finished bands, kept for the next ones. A page's bands all ask for the same sizes,
// and a block fresh from the system costs a page fault for every 4 KiB the conversion first writes.
// Band threads take and give under the lock; a block belongs to one band at a time.
class KeptBlocks {
public:
    ~KeptBlocks()
    {
        for (std::size_t i = 0; i < count_; ++i) std::free(kept_[i].block);
    }

    // A kept block of at least bytes, else a new one; null when the system has none.
    std::uint8_t* take(std::size_t bytes, std::size_t& capacity)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (std::size_t i = 0; i < count_; ++i)
                if (kept_[i].bytes >= bytes) {
                    Kept found = kept_[i];
                    kept_[i] = kept_[--count_];
                    capacity = found.bytes;
                    return found.block;
                }
        }
        capacity = bytes;
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    }

    // Keeps the block unless as many are kept as bands running at once could use; then it takes the
    // place of the smallest when larger, so blocks too small for later pages do not linger.
    void give(std::uint8_t* block, std::size_t bytes)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (count_ < kKept) {
                kept_[count_++] = {block, bytes};
                return;
            }
            Kept* smallest = std::min_element(kept_, kept_ + count_, [](const Kept& a, const Kept& b) {
                return a.bytes < b.bytes;
            });
            if (smallest->bytes < bytes) std::swap(smallest->block, block), smallest->bytes = bytes;
        }
        std::free(block);
    }

private:
    static constexpr std::size_t kKept = 32;  // four planes of eight bands at once
    struct Kept {
        std::uint8_t* block;
        std::size_t bytes;
    };
    std::mutex lock_;
    Kept kept_[kKept]{};
    std::size_t count_ = 0;
};

KeptBlocks& keptBlocks()
{
    static KeptBlocks blocks;
    return blocks;
}

}  // namespace

void testing::failWorkPlaneBlock(int k) { failBlock.store(k, std::memory_order_relaxed); }

void WorkPlanes::GiveBack::operator()(std::uint8_t* block) const { keptBlocks().give(block, bytes); }

int WorkPlanes::allocate(int count, std::size_t rows, std::size_t rowBytes)
{
    rowBytes_ = rowBytes;
    int failing = failBlock.load(std::memory_order_relaxed);
    for (int p = 0; p < count; ++p) {
        std::size_t capacity = 0;
        std::uint8_t* block = (p + 1 == failing) ? nullptr : keptBlocks().take(rows * rowBytes, capacity);
        if (!block) {
            for (auto& plane : planes_) plane.reset();
            return p + 1;
        }
        planes_[p] = std::unique_ptr<std::uint8_t, GiveBack>(block, GiveBack{capacity});
    }
    return 0;
}

}  // namespace cms
