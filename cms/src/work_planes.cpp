// Allocation of the work planes, with a hook that fails one block on request.
#include "work_planes.h"

#include <atomic>

namespace cms {

namespace {
std::atomic<int> failBlock{0};
}

void testing::failWorkPlaneBlock(int k) { failBlock.store(k, std::memory_order_relaxed); }

int WorkPlanes::allocate(int count, std::size_t rows, std::size_t rowBytes)
{
    rowBytes_ = rowBytes;
    int failing = failBlock.load(std::memory_order_relaxed);
    for (int p = 0; p < count; ++p) {
        void* block = (p + 1 == failing) ? nullptr : std::malloc(rows * rowBytes);
        if (!block) {
            for (auto& plane : planes_) plane.reset();
            return p + 1;
        }
        planes_[p].reset(static_cast<std::uint8_t*>(block));
    }
    return 0;
}

}  // namespace cms
