// The image routines: turns build the result in a second buffer and copy it back; when that buffer
// cannot be had the image is left as it was.
#include "image_routines.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "debug_print.h"
#include "fs/files.h"
#include "switches.h"

namespace {

std::unique_ptr<uint8_t[]> scratch(size_t bytes) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]); }

bool sane(int w, int h, int unit) { return w > 0 && h > 0 && unit > 0; }

// Copies one unit; the common sizes as fixed-size copies the compiler turns into moves.
inline void copyUnit(uint8_t* to, const uint8_t* from, int unit)
{
    switch (unit) {
    case 1: *to = *from; break;
    case 3: std::memcpy(to, from, 3); break;
    case 4: std::memcpy(to, from, 4); break;
    default: std::memcpy(to, from, static_cast<size_t>(unit));
    }
}

// Builds a quarter turn into `result` through tiles, so both the reads and the writes stay in the
// cache. The result has w rows of h units; `right` takes result row i, unit k from source row
// h - 1 - k, unit i, otherwise (left) from source row k, unit w - 1 - i.
template <int Unit>
void quarterTurn(int w, int h, const uint8_t* data, uint8_t* result, int unit, bool right)
{
    const int u = Unit > 0 ? Unit : unit;
    const size_t srcStride = size_t(w) * u, dstStride = size_t(h) * u;
    constexpr int kTile = 64;
    for (int i0 = 0; i0 < w; i0 += kTile) {
        const int i1 = std::min(w, i0 + kTile);
        for (int k0 = 0; k0 < h; k0 += kTile) {
            const int k1 = std::min(h, k0 + kTile);
            // Walking the source rows of the tile one step at a time, up for a right turn, down for a left one.
            const ptrdiff_t step = right ? -ptrdiff_t(srcStride) : ptrdiff_t(srcStride);
            for (int i = i0; i < i1; ++i) {
                const uint8_t* from = data + size_t(right ? h - 1 - k0 : k0) * srcStride + size_t(right ? i : w - 1 - i) * u;
                uint8_t* out = result + size_t(i) * dstStride + size_t(k0) * u;
                for (int k = k0; k < k1; ++k, out += u, from += step) {
                    if constexpr (Unit > 0) std::memcpy(out, from, Unit);
                    else std::memcpy(out, from, size_t(u));
                }
            }
        }
    }
}

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// A page-sized second buffer is fresh memory, faulted in page by page as the turn writes it; on large
// pages a scan page costs tens of faults instead of tens of thousands.
std::unique_ptr<uint8_t, FreeDeleter> largePageScratch(size_t bytes)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytes > SIZE_MAX - kLargePage) return nullptr;
    size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    std::unique_ptr<uint8_t, FreeDeleter> buffer(static_cast<uint8_t*>(std::aligned_alloc(kLargePage, rounded)));
    if (buffer) ::madvise(buffer.get(), rounded, MADV_HUGEPAGE);  // only a hint: without it the turn still works
    return buffer;
}

void turn(int w, int h, uint8_t* data, int unit, bool right)
{
    if (!data || !sane(w, h, unit)) return;
    size_t bytes = size_t(w) * size_t(h) * size_t(unit);
    auto result = largePageScratch(bytes);
    if (!result) return;
    switch (unit) {
    case 1: quarterTurn<1>(w, h, data, result.get(), unit, right); break;
    case 3: quarterTurn<3>(w, h, data, result.get(), unit, right); break;
    case 4: quarterTurn<4>(w, h, data, result.get(), unit, right); break;
    default: quarterTurn<0>(w, h, data, result.get(), unit, right);
    }
    std::memcpy(data, result.get(), bytes);
}

void putLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) { ps::put_le16(&b[at], v); }
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) { ps::put_le32(&b[at], v); }

}  // namespace

void RotateLeft90(int w, int h, uint8_t* data, int unit)
{
    turn(w, h, data, unit, false);
}

void RotateRight90(int w, int h, uint8_t* data, int unit)
{
    turn(w, h, data, unit, true);
}

void MirrorLine(uint8_t* data, int len, int unit)
{
    if (!data || unit <= 0) return;
    int units = len / unit;
    uint8_t temp[16];
    for (int a = 0, b = units - 1; a < b; ++a, --b) {
        uint8_t* pa = data + size_t(a) * unit;
        uint8_t* pb = data + size_t(b) * unit;
        if (unit <= 16) {
            std::memcpy(temp, pa, unit);
            std::memcpy(pa, pb, unit);
            std::memcpy(pb, temp, unit);
        } else {
            std::swap_ranges(pa, pa + unit, pb);
        }
    }
}

void Rotate180(int w, int h, uint8_t* data, int unit)
{
    DebugPrintA("Rotate180()<-----------");
    if (sane(w, h, unit)) {
        // Rows in reverse order, each mirrored: the whole buffer reversed unit by unit.
        MirrorLine(data, static_cast<int>(std::min<size_t>(size_t(w) * h * unit, INT32_MAX)), unit);
    }
    DebugPrintA("Rotate180()----------->");
}

int Rotate180(int w, int h, const WCHAR* path, int unit)
{
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DebugPrintA("Open RawFile = FALSE");
        return 0;
    }
    if (sane(w, h, unit)) {
        size_t bytes = size_t(w) * h * unit;
        auto buffer = scratch(bytes);
        DWORD done = 0;
        if (buffer && bytes <= 0xFFFFFFFFu && ReadFile(file, buffer.get(), static_cast<DWORD>(bytes), &done, nullptr) &&
            done == bytes) {
            Rotate180(w, h, buffer.get(), unit);
            SetFilePointer(file, 0, nullptr, FILE_BEGIN);
            WriteFile(file, buffer.get(), static_cast<DWORD>(bytes), &done, nullptr);
        }
    }
    CloseHandle(file);
    return 1;
}

void ResampleImage(int targetRes, int sourceRes, int* w, int* h, uint8_t* data, int unit)
{
    if (!w || !h || !data || targetRes <= 0 || sourceRes <= 0 || !sane(*w, *h, unit)) return;
    float rate = static_cast<float>(sourceRes) / static_cast<float>(targetRes);
    int dstW = static_cast<int>(*w / rate), dstH = static_cast<int>(*h / rate);
    DebugPrintA("fRate = %0.2f, nDstWidth = %d, nDstHeight = %d, nSrcWidth = %d, nSrcHeight = %d, nBytePerPixel = %d\r\n",
                static_cast<double>(rate), dstW, dstH, *w, *h, unit);
    if (dstW <= 0 || dstH <= 0) return;
    size_t bytes = size_t(dstW) * dstH * unit;
    auto result = scratch(bytes);
    if (!result) return;
    size_t srcStride = size_t(*w) * unit;
    for (int i = 0; i < dstH; ++i) {
        int row = std::min(static_cast<int>(i * rate), *h - 1);
        const uint8_t* from = data + size_t(row) * srcStride;
        uint8_t* to = result.get() + size_t(i) * dstW * unit;
        for (int j = 0; j < dstW; ++j) copyUnit(to + size_t(j) * unit, from + size_t(std::min(static_cast<int>(j * rate), *w - 1)) * unit, unit);
    }
    std::memcpy(data, result.get(), bytes);
    *w = dstW;
    *h = dstH;
}

void SaveImageDataToTmp(const uint8_t* data, int bytesPerPixel, int width, int height, int dpi, int counter)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[64];
    std::snprintf(name, sizeof name, "tmp_%04d-%02d-%02d-%02d-%02d-%02d_%03d.bmp", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, counter);
    std::u16string path = std::u16string(g_strTmpPath) + u"\\" + ps::to_utf16(name);
    DebugPrintA("SaveImageDataToTmp===>Enter");
    DebugPrintA("%s", scanlink::utf8(path).c_str());
    if (!data || width <= 0 || height <= 0 || bytesPerPixel <= 0 || bytesPerPixel > 4) return;
    int bits = 8 * bytesPerPixel;
    uint64_t stride = ((uint64_t(bits) * width + 31) / 32) * 4;
    uint32_t entries = bits < 24 ? 1u << bits : 0;
    uint64_t imageSize = stride * uint64_t(height);
    if (54 + 4ull * entries + imageSize > 0xFFFFFFFFull) return;
    std::vector<uint8_t> header(54 + 4 * entries, 0);
    header[0] = 'B';
    header[1] = 'M';
    putLe32(header, 2, static_cast<uint32_t>(header.size() + imageSize));
    putLe32(header, 10, static_cast<uint32_t>(header.size()));
    putLe32(header, 14, 40);
    putLe32(header, 18, static_cast<uint32_t>(width));
    putLe32(header, 22, static_cast<uint32_t>(height));
    putLe16(header, 26, 1);
    putLe16(header, 28, static_cast<uint16_t>(bits));
    putLe32(header, 34, static_cast<uint32_t>(imageSize));
    uint32_t perMetre = static_cast<uint32_t>(static_cast<int>(dpi / 25.4 * 1000));
    putLe32(header, 38, perMetre);
    putLe32(header, 42, perMetre);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t v = i + 1 == entries ? 255 : static_cast<uint8_t>(i);
        header[54 + 4 * i] = header[55 + 4 * i] = header[56 + 4 * i] = v;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DebugPrintA("create file error = %d", static_cast<int>(GetLastError()));
        return;
    }
    DWORD done = 0;
    WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &done, nullptr);
    std::vector<uint8_t> row(stride);
    for (int y = height - 1; y >= 0; --y) {
        std::memcpy(row.data(), data + stride * uint64_t(y), stride);
        // The buffer holds red first; the file blue first.
        if (bytesPerPixel == 3)
            for (int x = 0; x < width; ++x) std::swap(row[3 * size_t(x)], row[3 * size_t(x) + 2]);
        WriteFile(file, row.data(), static_cast<DWORD>(stride), &done, nullptr);
    }
    CloseHandle(file);
}
