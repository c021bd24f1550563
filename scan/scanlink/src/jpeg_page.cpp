// Decoding JPEG pages with libjpeg. libjpeg reports errors by a jump: the jump is confined to one
// function that holds nothing with a destructor, and everything it may skip is plain data.
#include "jpeg_page.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include "debug_print.h"
#include "fs/cfile.h"
#include "fs/folders.h"
#include "image_routines.h"
#include "switches.h"

// After the platform's types: libjpeg defines TRUE and FALSE only where they are not defined.
#include <jpeglib.h>

namespace scanlink {
namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    DebugPrintA("JPEG page: %s", text);
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void onWarning(j_common_ptr, int) {}

// Errors of `info` end in a jump to `trap`'s point, warnings are dropped.
void trapErrors(jpeg_decompress_struct& info, ErrorTrap& trap)
{
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    trap.mgr.emit_message = onWarning;
}

// Reads the header of the file's image and starts its decompression, colour always as RGB. Called after
// the caller set its jump point: an error jumps there.
void startDecompress(jpeg_decompress_struct& info, FILE* file)
{
    jpeg_create_decompress(&info);
    // libjpeg's own working memory (a progressive image keeps all its coefficients) stays within the
    // page limit too: a header naming more fails when the memory is set up, not after taking it.
    info.mem->max_memory_to_use = kMaxPageBytes;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1) info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
}

// The decode proper. Only plain data lives here; the buffer is raw and handed over on success.
// Returns the buffer (released by the caller) or null.
uint8_t* decodeStream(FILE* file, int* width, int* height, int* components)
{
    jpeg_decompress_struct info;
    ErrorTrap trap;
    uint8_t* volatile buffer = nullptr;
    trapErrors(info, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] buffer;
        return nullptr;
    }
    startDecompress(info, file);
    const uint64_t stride = uint64_t(info.output_width) * uint64_t(info.output_components);
    const uint64_t total = stride * uint64_t(info.output_height);
    if (info.output_width == 0 || info.output_height == 0 || total > kMaxPageBytes ||
        (info.output_components != 1 && info.output_components != 3)) {
        DebugPrintA("JPEG page: %ux%u with %d components refused", info.output_width, info.output_height,
                    info.output_components);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    buffer = new (std::nothrow) uint8_t[total];
    if (!buffer) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = buffer + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    *components = info.output_components;
    jpeg_destroy_decompress(&info);
    return buffer;
}

}  // namespace

// Bands of rows into the caller's buffer. As decodeStream, only plain data lives here.
JpegBands decodeJpegBands(FILE* file, uint8_t* buffer, uint32_t size, JpegBandFn band, void* context)
{
    std::rewind(file);
    jpeg_decompress_struct info;
    ErrorTrap trap;
    trapErrors(info, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return JpegBands::Damaged;
    }
    startDecompress(info, file);
    JpegFrame frame{info.output_width, info.output_height, static_cast<uint32_t>(info.output_components)};
    const uint64_t stride = uint64_t(frame.width) * frame.components;
    if (stride == 0 || stride > size) {
        DebugPrintA("JPEG page: rows of %llu bytes do not fit a buffer of %u", static_cast<unsigned long long>(stride), size);
        jpeg_destroy_decompress(&info);
        return JpegBands::RowTooLong;
    }
    const uint32_t rowsPerBand = static_cast<uint32_t>(size / stride);
    uint32_t filled = 0;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = buffer + stride * filled;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return JpegBands::Damaged;
        }
        if (++filled == rowsPerBand || info.output_scanline == info.output_height) {
            band(context, frame, buffer, filled);
            filled = 0;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return JpegBands::Decoded;
}

bool decodeJpegFile(const std::u16string& path, JpegPage& page)
{
    FILE* file = _wfopen(path.c_str(), u"rb");
    if (!file) {
        DebugPrintA("JPEG page: cannot open %s", utf8(path).c_str());
        return false;
    }
    int width = 0, height = 0, components = 0;
    uint8_t* pixels = decodeStream(file, &width, &height, &components);
    std::fclose(file);
    if (!pixels) return false;
    page.pixels.reset(pixels);
    page.width = width;
    page.height = height;
    page.components = components;
    return true;
}

bool matchComponents(JpegPage& page, int components)
{
    if (page.components == components) return true;
    if ((components != 1 && components != 3) || (page.components != 1 && page.components != 3)) {
        DebugPrintA("JPEG page: %d components cannot become %d", page.components, components);
        return false;
    }
    const size_t pixels = size_t(page.width) * size_t(page.height);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[pixels * size_t(components)]);
    if (!out) {
        DebugPrintA("JPEG page: no memory for %zu pixels", pixels);
        return false;
    }
    const uint8_t* from = page.pixels.get();
    uint8_t* to = out.get();
    if (components == 1)
        for (size_t i = 0; i < pixels; ++i, from += 3) to[i] = static_cast<uint8_t>((from[0] + from[1] + from[2]) / 3);
    else
        for (size_t i = 0; i < pixels; ++i, to += 3) to[0] = to[1] = to[2] = from[i];
    page.pixels = std::move(out);
    page.components = components;
    return true;
}

bool decodeJpegPage(const uint8_t* bytes, size_t size, const std::u16string& workFile, JpegPage& page)
{
    FILE* file = _wfopen(workFile.c_str(), u"wb");
    if (!file) {
        DebugPrintA("JPEG page: cannot write %s", utf8(workFile).c_str());
        return false;
    }
    bool written = (size == 0 || std::fwrite(bytes, 1, size, file) == size);
    written = std::fclose(file) == 0 && written;
    if (!written) {
        DebugPrintA("JPEG page: cannot write %s", utf8(workFile).c_str());
        return false;
    }
    bool decoded = decodeJpegFile(workFile, page);
    // The working file has served once the page is decoded; "Save Images" keeps it for a look.
    if (decoded && !g_bKeepImageFiles) DeleteFileW(workFile.c_str());
    return decoded;
}

}  // namespace scanlink
