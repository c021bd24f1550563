// An open-addressed table from live block addresses to their slots in the block table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ps::memory {

// Linear probing over a power-of-two array kept at most half full, with backward-shift deletion so no
// tombstones pile up: a page of display-list pieces allocates and frees hundreds of thousands of
// blocks, and each lookup stays one or two cache lines. Address 0 marks an empty entry.
class AddressIndex {
public:
    static constexpr uint32_t kMissing = UINT32_MAX;

    // The slot of `address`, or kMissing.
    uint32_t find(uintptr_t address) const;
    // Adds or replaces; false when the table cannot grow (nothing changed then).
    bool insert(uintptr_t address, uint32_t slot);
    void erase(uintptr_t address);

private:
    struct Entry {
        uintptr_t address = 0;
        uint32_t slot = 0;
    };
    size_t home(uintptr_t address) const;
    bool grow();

    std::vector<Entry> entries_;
    size_t used_ = 0;
    unsigned shift_ = 64;  // 64 - log2(entries_.size())
};

}  // namespace ps::memory
