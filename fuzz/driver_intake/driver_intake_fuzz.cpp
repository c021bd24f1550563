// Feeds arbitrary bytes to the graphics driver as a caller's settings record, allocated at exactly the
// size its own header claims (public size plus private size), so every read past it shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>

#include "base/endian.h"
#include "page_records.h"
#include "pdev.h"
#include "settings.h"

namespace {

constexpr size_t kSizeAt = 68;         // dmSize
constexpr size_t kExtraAt = 70;        // dmDriverExtra
constexpr size_t kMaxRecord = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kExtraAt + 2 || size > kMaxRecord)
        return 0;
    const size_t claimed = size_t{ps::le16(data + kSizeAt)} + ps::le16(data + kExtraAt);
    if (claimed < sizeof(DEVMODEW))
        return 0;   // the engine hands over at least a public record
    std::unique_ptr<uint8_t[]> record(new uint8_t[claimed]);
    std::memset(record.get(), 0, claimed);
    std::memcpy(record.get(), data, std::min(size, claimed));

    auto pdev = std::make_unique<driver::PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Fuzz");
    if (driver::FillPsDevData(&pdev->enviro, reinterpret_cast<DEVMODEW*>(record.get())) != 1)
        return 0;
    pdev->dwResX = pdev->dwResY = 600;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    if (pdev->wBandHeight < 1 || pdev->wBandHeight > 256)
        std::abort();
    const auto job = driver::DLCMF_FillJobInfo(*pdev, driver::JobConfig{});
    if (job.size() != meta::kJobHeadSize)
        std::abort();
    const auto page = driver::emptyPageMessage(*pdev);
    if (page.size() < meta::kPageHeadSize)
        std::abort();
    return 0;
}
