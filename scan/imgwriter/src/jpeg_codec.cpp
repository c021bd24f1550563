// libjpeg compression and decompression with errors caught.
#include "jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on


namespace imgwriter {

namespace {

// libjpeg's error manager with an exit that jumps back to the call instead of ending the process.
struct ErrorTrap {
    // mgr must stay the first member: libjpeg keeps only its address in cinfo->err, and jumpBack
    // casts that address back to the whole ErrorTrap to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo)
{
    // The value 1 makes the pending setjmp return non-zero, which sends the caller into its
    // cleanup branch. libjpeg requires that error_exit does not return.
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

// Warnings (corrupt but decodable data) are not errors; keep them out of the output.
void quiet(j_common_ptr, int) {}

// mgr comes first for the same cast as in ErrorTrap. The sink is borrowed from compressJpeg's
// caller and sees the file as full 65536-byte blocks plus one shorter rest.
struct SinkDestination {
    jpeg_destination_mgr mgr;
    const JpegByteSink* sink;
    bool failed;
    JOCTET buffer[65536];
};

void initDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
}

boolean emptyDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be taken, whatever
    // free_in_buffer says. ERREXIT does not return; it ends in jumpBack.
    if (!(*d->sink)(d->buffer, sizeof d->buffer)) {
        d->failed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDestination*>(cinfo->dest);
    // Only the unsent tail is left here. For a 70000-byte file one full block of 65536 went out
    // before, so 4464 bytes follow; with nothing left the sink is not called.
    const size_t used = sizeof d->buffer - d->mgr.free_in_buffer;
    if (used && !(*d->sink)(d->buffer, used)) {
        d->failed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

}  // namespace

bool compressJpeg(const JpegSettings& settings, const JpegRowSource& rows, const JpegByteSink& sink)
{
    if (settings.width <= 0 || settings.height <= 0 || (settings.components != 1 && settings.components != 3))
        return false;
    // Everything libjpeg may jump across lives above the setjmp and has no destructor.
    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    auto dest = std::make_unique<SinkDestination>();
    dest->sink = &sink;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = jumpBack;
    trap.mgr.emit_message = quiet;
    // Armed before jpeg_create_compress because that call can fail too. An error in a later
    // libjpeg call, or in the sink through ERREXIT, lands here.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest->mgr.init_destination = initDestination;
    dest->mgr.empty_output_buffer = emptyDestination;
    dest->mgr.term_destination = termDestination;
    cinfo.dest = &dest->mgr;

    cinfo.image_width = static_cast<JDIMENSION>(settings.width);
    cinfo.image_height = static_cast<JDIMENSION>(settings.height);
    cinfo.input_components = settings.components;
    cinfo.in_color_space = settings.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first. They also reset quality and
    // density, so those settings must follow this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, settings.quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(settings.density);
    cinfo.Y_density = static_cast<UINT16>(settings.density);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* row = rows(static_cast<int>(cinfo.next_scanline));
        // Giving up goes straight to destroy, since jpeg_finish_compress treats missing rows as an
        // error. The sink may already hold the beginning of the file.
        if (!row) {
            jpeg_destroy_compress(&cinfo);
            return false;
        }
        JSAMPROW line = const_cast<JSAMPROW>(row);
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    // Finishing pushes the last bytes out through termDestination, so a failing sink can still
    // jump back from here.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool decompressJpeg(std::span<const uint8_t> file, Raster& out)
{
    if (file.empty()) return false;
    jpeg_decompress_struct cinfo{};
    ErrorTrap trap{};
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = jumpBack;
    trap.mgr.emit_message = quiet;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    const bool gray = cinfo.num_components == 1;
    // The output colour space must be chosen after the header is read and before decompression
    // starts. The output size is valid only after the start.
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.components = cinfo.output_components;
    // Density unit 1 means dots per inch. With another unit, or none, the raster reports 0 for an
    // unknown resolution.
    out.dpi = cinfo.density_unit == 1 ? cinfo.X_density : 0;
    // The vector's allocation can throw; it must not be left behind by a later jump, so it is
    // made before any further libjpeg call and only filled after.
    try {
        out.pixels.assign(out.stride() * static_cast<size_t>(out.height), 0);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = out.row(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace imgwriter
