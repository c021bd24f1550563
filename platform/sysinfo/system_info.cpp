// GetSystemInfo: the host's processors (or a test's count) with the platform's page and granularity.
#include <unistd.h>

#include <atomic>

#include "sysinfo/sysinfo.h"

namespace {

// 0: no override.
std::atomic<DWORD> g_processorOverride{0};
// -1: the machine's own architecture.
std::atomic<int> g_nativeArchitecture{-1};

// An override of 0 means none, so the host is asked. If sysconf fails with -1, the answer is 1,
// which keeps the processor mask from being empty.
DWORD processorCount()
{
    if (DWORD n = g_processorOverride.load()) return n;
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<DWORD>(n) : 1;
}

}  // namespace

namespace ps::sysinfo {

void overrideProcessorCount(std::optional<DWORD> count) { g_processorOverride = count.value_or(0); }

void overrideNativeArchitecture(std::optional<WORD> architecture)
{
    // The atomic is an int, wider than WORD, so -1 can't collide with an architecture value, 0
    // included.
    g_nativeArchitecture = architecture ? *architecture : -1;
}

}  // namespace ps::sysinfo

extern "C" void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info) return;
    *info = SYSTEM_INFO{};
#if defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
#endif
    info->dwPageSize = 4096;
    info->dwAllocationGranularity = 65536;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFF);
    DWORD n = processorCount();
    info->dwNumberOfProcessors = n;
    // One bit for each processor: 3 gives (1 << 3) - 1 = 7. From 64 up the shift would be
    // undefined, so all bits are set directly.
    info->dwActiveProcessorMask = n >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << n) - 1;
    info->wProcessorLevel = 6;
}

extern "C" void GetNativeSystemInfo(LPSYSTEM_INFO info)
{
    GetSystemInfo(info);
    int architecture = g_nativeArchitecture.load();
    // GetSystemInfo returns quietly on null, so the pointer is checked again here. Without an
    // override both functions give the same record.
    if (info && architecture >= 0) {
        info->wProcessorArchitecture = static_cast<WORD>(architecture);
        info->dwProcessorType = architecture == PROCESSOR_ARCHITECTURE_INTEL ? 586 : info->dwProcessorType;
    }
}
