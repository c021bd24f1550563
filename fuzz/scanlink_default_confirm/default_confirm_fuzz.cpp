// TwoConfirm on arbitrary device answers (the reply block and what follows): the answer is read only
// within its buffer, and an exchange that succeeds carries a digest that checks out.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fs/test_root.h"
#include "scripted_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    static ps::fs::ScopedTestRoot root;
    // One device for the run: making one reads the configuration and the registry.
    static mvScanApi::ScriptedScanDevice device;
    device.m_input.assign(data, data + size);
    device.m_at = 0;
    device.m_writes.clear();
    bool confirmed = device.TwoConfirm();
    if (device.m_at > size) __builtin_trap();
    if (confirmed) {
        // Only a 20-byte-or-longer answer whose digest matches the device word can pass.
        auto key = mvScanApi::confirmKey();
        if (size < asp::kBlockSize + asp::kConfirmPayload) __builtin_trap();
        auto digest = mvScanApi::confirmDigest(data + asp::kBlockSize, key.deviceWord, key.guid);
        if (std::memcmp(digest.data(), data + asp::kBlockSize + 4, 16) != 0) __builtin_trap();
    }
    return 0;
}
