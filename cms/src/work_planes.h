// The 8-bit work planes between conversion and screening, one byte of ink a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cms {

class WorkPlanes {
public:
    // Allocates count planes of rows x rowBytes; on failure returns the number (1..4) of the block that
    // could not be had, having released the others, else 0. The bytes are not cleared.
    int allocate(int count, std::size_t rows, std::size_t rowBytes);

    std::uint8_t* plane(int p) const { return planes_[p].get(); }
    std::size_t rowBytes() const { return rowBytes_; }
    void release(int p) { planes_[p].reset(); }

private:
    // Hands a block back for the next band's planes (see work_planes.cpp).
    struct GiveBack {
        std::size_t bytes;
        void operator()(std::uint8_t* block) const;
    };
    std::unique_ptr<std::uint8_t, GiveBack> planes_[4];
    std::size_t rowBytes_ = 0;
};

namespace testing {
// Makes the k-th block of every later allocation fail (0: none), so the out-of-memory paths can be
// walked without exhausting memory.
void failWorkPlaneBlock(int k);
}  // namespace testing

}  // namespace cms
