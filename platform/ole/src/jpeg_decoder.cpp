// The JPEG decoder (libjpeg): baseline and progressive, grey or colour, to opaque pixels.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include "ole/decoded_picture.h"

namespace ps::ole {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back here.
struct ErrorJump {
    // Must stay the first member: jumpBack casts the jpeg_error_mgr pointer that libjpeg holds
    // back to the whole ErrorJump.
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jumpBack(j_common_ptr info)
{
    auto* e = reinterpret_cast<ErrorJump*>(info->err);
    // The text is formatted before the jump, while libjpeg's error state is at hand; decodeInto
    // then reads it from err.message.
    info->err->format_message(info, e->message);
    std::longjmp(e->back, 1);
}

// Replaces libjpeg's own handler, so warnings and trace messages do not reach stderr and decoding
// carries on.
void quiet(j_common_ptr, int) {}

// Everything that lives across the jump is set up before setjmp and owned outside the jumping frame.
bool decodeInto(std::span<const uint8_t> bytes, jpeg_decompress_struct& info, ErrorJump& err, DecodedPicture& out,
                std::vector<uint8_t>& row)
{
    // Reached a second time, with a nonzero value, when jumpBack fires in one of the libjpeg calls
    // below. Those calls must therefore come after this line.
    if (setjmp(err.back)) {
        out.error = std::string("JPEG: ") + err.message;
        return false;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The header alone gives the dimensions, so an oversized picture is refused before its pixels
    // are allocated. The 64-bit product cannot overflow.
    if (static_cast<uint64_t>(info.image_width) * info.image_height > gdi::kLargestPicturePixels) {
        out.error = "JPEG: the picture is too large";
        return false;
    }
    // libjpeg converts while decoding, so the loop below meets just one or three components a
    // pixel. This must be set between reading the header and starting the decompression.
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    row.resize(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        size_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = row.data() + static_cast<size_t>(x) * info.output_components;
            uint32_t r = p[0], g = info.output_components == 1 ? p[0] : p[1], b = info.output_components == 1 ? p[0] : p[2];
            out.pixels[y * out.width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

DecodedPicture decodeJpeg(std::span<const uint8_t> bytes)
{
    DecodedPicture out;
    jpeg_decompress_struct info{};
    ErrorJump err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = &jumpBack;
    err.base.emit_message = &quiet;
    std::vector<uint8_t> row;
    jpeg_create_decompress(&info);
    if (!decodeInto(bytes, info, err, out, row)) {
        // An error in mid-picture leaves rows already decoded; they are dropped, so a failure
        // carries just its message.
        out.pixels.clear();
        out.width = out.height = 0;
    }
    // Runs after success and failure alike, and releases what libjpeg allocated for this picture.
    jpeg_destroy_decompress(&info);
    return out;
}

}  // namespace ps::ole
