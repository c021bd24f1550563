// Feeds arbitrary escape calls to one device: a run of records {u32 code; u16 output size; u16 input
// size; input bytes}, each input and output allocated at exactly its size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/endian.h"
#include "entry_points.h"
#include "pdev.h"
#include "settings.h"

namespace {

// The escapes that reach into the job, limited to codes that act on the device alone: the fuzzer has
// no spooler, so a blank page (PASSTHROUGH) is left out.
constexpr uint32_t kCodes[] = {8, 17, 20, 42, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5009, 0x500A, 0x500B,
                               0x500C, 0x500D, 0x5010, 0x5011, 0x5017, 0x5018, 0x5019, 0x5020, 0x5103, 0x5106,
                               0x5201, 0x5202, 0x7FFFFFFF, 0xA7A7A7A7, 0xA8A8A8A8};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto pdev = std::make_unique<driver::PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Fuzz");
    pdev->dwGuardHead = pdev->dwGuardTail = driver::kPdevGuard;
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    size_t at = 0;
    while (at + 8 <= size) {
        const uint32_t pick = ps::le32(data + at);
        const uint32_t code = pick & 0x80000000u ? pick : kCodes[pick % std::size(kCodes)];
        const size_t outSize = ps::le16(data + at + 4) % 2048;
        const size_t inSize = std::min<size_t>(ps::le16(data + at + 6), size - at - 8);
        at += 8;
        if (code == 19)
            continue;
        std::vector<uint8_t> in(data + at, data + at + inSize);
        at += inSize;
        std::unique_ptr<uint8_t[]> out(outSize ? new uint8_t[outSize] : nullptr);
        driver::Escape(&so, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                       static_cast<ULONG>(outSize), out.get());
    }
    return 0;
}
