// The two process-wide switches and their setters.
#include "switches.h"

#include <atomic>

#include "imgtuner/imgtuner.h"

namespace {
// Atomic only so a setter racing an operation is not undefined; callers still set them before use.
std::atomic<int32_t> g_rgbOrder{0};
std::atomic<int32_t> g_grayPreview{0};
}  // namespace

namespace imgtuner {
int32_t rgbOrder() { return g_rgbOrder.load(std::memory_order_relaxed); }
int32_t grayPreview() { return g_grayPreview.load(std::memory_order_relaxed); }
}  // namespace imgtuner

extern "C" int32_t SetRGBorder(int32_t order)
{
    g_rgbOrder.store(order, std::memory_order_relaxed);
    return order;
}

extern "C" int32_t SetGrayPreviewFlag(int32_t flag)
{
    g_grayPreview.store(flag, std::memory_order_relaxed);
    return flag;
}
