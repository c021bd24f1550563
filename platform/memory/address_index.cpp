// The address-to-slot table of the live-block table.
#include "address_index.h"

#include <new>
#include <utility>

namespace ps::memory {

size_t AddressIndex::home(uintptr_t address) const
{
    // Fibonacci hashing of the address without its always-zero alignment bits.
    return static_cast<size_t>(((address >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
}

uint32_t AddressIndex::find(uintptr_t address) const
{
    if (entries_.empty() || address == 0)
        return kMissing;
    const size_t mask = entries_.size() - 1;
    for (size_t i = home(address);; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (e.address == address)
            return e.slot;
        if (e.address == 0)
            return kMissing;
    }
}

bool AddressIndex::grow()
{
    std::vector<Entry> old;
    try {
        old = std::exchange(entries_, std::vector<Entry>(entries_.empty() ? 64 : entries_.size() * 2));
    } catch (const std::bad_alloc&) {
        return false;
    }
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(entries_.size()));
    const size_t mask = entries_.size() - 1;
    for (const Entry& e : old) {
        if (e.address == 0)
            continue;
        size_t i = home(e.address);
        while (entries_[i].address != 0)
            i = (i + 1) & mask;
        entries_[i] = e;
    }
    return true;
}

bool AddressIndex::insert(uintptr_t address, uint32_t slot)
{
    if (address == 0)
        return false;
    if (2 * (used_ + 1) > entries_.size() && !grow())
        return false;
    const size_t mask = entries_.size() - 1;
    size_t i = home(address);
    while (entries_[i].address != 0 && entries_[i].address != address)
        i = (i + 1) & mask;
    if (entries_[i].address == 0)
        ++used_;
    entries_[i] = Entry{address, slot};
    return true;
}

void AddressIndex::erase(uintptr_t address)
{
    if (entries_.empty() || address == 0)
        return;
    const size_t mask = entries_.size() - 1;
    size_t hole = home(address);
    while (entries_[hole].address != address) {
        if (entries_[hole].address == 0)
            return;
        hole = (hole + 1) & mask;
    }
    // Pull later entries of the same probe run back over the hole, so every remaining entry stays
    // reachable from its home without tombstones.
    for (size_t next = (hole + 1) & mask; entries_[next].address != 0; next = (next + 1) & mask) {
        const size_t want = home(entries_[next].address);
        // Movable when the hole lies cyclically in [want, next).
        if (((next - want) & mask) >= ((next - hole) & mask)) {
            entries_[hole] = entries_[next];
            hole = next;
        }
    }
    entries_[hole] = Entry{};
    --used_;
}

}  // namespace ps::memory
