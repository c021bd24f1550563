// The live-block table shared by the global, local and heap calls.
#include "block_table.h"

#include <cstdlib>
#include <cstring>

namespace ps::memory {

BlockTable& BlockTable::instance()
{
    static auto* t = new BlockTable;  // never destroyed: blocks may be freed from static destructors
    return *t;
}

void* BlockTable::allocate(size_t bytes, bool zero, AllocKind kind)
{
    if (bytes > kLargestBlock || allocationShouldFail(kind)) return nullptr;
    size_t n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

void BlockTable::release(void* data) { std::free(data); }

uintptr_t BlockTable::newMovableHandle()
{
    uintptr_t h = nextMovable_;
    nextMovable_ += 16;
    return h;
}

Block* BlockTable::find(uintptr_t handle)
{
    auto it = blocks_.find(handle);
    return it == blocks_.end() ? nullptr : &it->second;
}

uintptr_t BlockTable::handleOfData(const void* data)
{
    if (!data) return 0;
    auto it = byData_.find(data);
    if (it != byData_.end()) return it->second;
    auto fixed = blocks_.find(reinterpret_cast<uintptr_t>(data));
    return fixed != blocks_.end() && !fixed->second.movable ? fixed->first : 0;
}

void BlockTable::insert(uintptr_t handle, const Block& block)
{
    blocks_[handle] = block;
    if (block.movable && block.data) byData_[block.data] = handle;
}

void BlockTable::erase(uintptr_t handle)
{
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return;
    if (it->second.movable && it->second.data) byData_.erase(it->second.data);
    blocks_.erase(it);
}

void BlockTable::setData(uintptr_t handle, void* data)
{
    Block& b = blocks_.at(handle);
    if (b.movable && b.data) byData_.erase(b.data);
    b.data = data;
    if (b.movable && data) byData_[data] = handle;
}

}  // namespace ps::memory
