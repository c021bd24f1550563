// Builds valid band calls and loads the built library by its Windows name, as the renderer does.
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "band_call.h"
#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "module/library.h"

namespace cms::test {

// The records hold raw pointers into source, curves and output. Whatever reallocates one of these
// vectors must set its pointer again, as useOneBytePixels and sizeOutput do.
BandCall::BandCall(int width, int height, int x, int y)
{
    source.assign(std::size_t(width) * height * 4, 0xFF);
    // Four curves of 256 entries, one per plane, each mapping a value to itself.
    curves.resize(1024);
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 256; ++v) curves[256 * p + v] = std::uint8_t(v);
    src.set<CMSSrc::Version>(kInterfaceVersion);
    src.set<CMSSrc::RecordSize>(CMSSrc::size);
    src.set<CMSSrc::ColorSrcData>(source.data());
    src.set<CMSSrc::DataSize>(std::uint32_t(source.size()));
    src.set<CMSSrc::InputDataX>(std::uint16_t(x));
    src.set<CMSSrc::InputDataY>(std::uint16_t(y));
    src.set<CMSSrc::InWidth>(std::uint16_t(width));
    src.set<CMSSrc::InHeight>(std::uint16_t(height));
    src.set<CMSSrc::InputDataLineByte>(std::uint32_t(width) * 4);
    src.set<CMSSrc::Cformat>(1);
    // The fill with 0xFF also reached the tag bytes; they go back to 0, which leaves white pixels
    // with tag 0.
    for (std::size_t i = 0; i < height * std::size_t(width); ++i) source[4 * i + 3] = 0;
    settings.set<CMSSettings::RecordSize>(CMSSettings::size);
    // The field is an exponent: 1 means 2 bits per pixel.
    settings.set<CMSSettings::bCMSBitMode>(1);
    settings.set<CMSSettings::Reserved18>(2);
    for (std::uint8_t* index = settings.bytes + 19; index <= settings.bytes + 25; ++index) *index = 3;
    calibrations.set<CMSCalibrations::HalfToneCurve>(curves.data());
    dst.set<CMSDst::RecordSize>(CMSDst::size);
    // Comes last, because it reads the size and the bit mode back from the records.
    sizeOutput();
}

std::uint8_t* BandCall::pixel(int column, int row)
{
    // Holds for four-byte pixels; after useOneBytePixels the factor 4 no longer fits the buffer.
    return source.data() + std::size_t(row) * src.get<CMSSrc::InputDataLineByte>() + 4 * std::size_t(column);
}

void BandCall::setPixel(int column, int row, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t tag)
{
    std::uint8_t* p = pixel(column, row);
    p[0] = red, p[1] = green, p[2] = blue, p[3] = tag;  // Cformat 1: red first
}

void BandCall::fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t tag)
{
    for (int r = 0; r < src.get<CMSSrc::InHeight>(); ++r)
        for (int c = 0; c < src.get<CMSSrc::InWidth>(); ++c) setPixel(c, r, red, green, blue, tag);
}

// Replaces the source by one zero byte per pixel, so the pointer and the line length are set
// again. The type can also change the number of planes, hence the new output size.
void BandCall::useOneBytePixels(std::uint8_t type)
{
    int width = src.get<CMSSrc::InWidth>(), height = src.get<CMSSrc::InHeight>();
    source.assign(std::size_t(width) * height, 0);
    src.set<CMSSrc::ColorSrcData>(source.data());
    src.set<CMSSrc::InputDataLineByte>(std::uint32_t(width));
    src.set<CMSSrc::ColorSpaceMode>(1);
    src.set<CMSSrc::CMSType>(type);
    sizeOutput();
}

void BandCall::setBits(std::uint8_t exponent)
{
    settings.set<CMSSettings::bCMSBitMode>(exponent);
    // The depth changes the line length, so the buffer and its stated length must follow.
    sizeOutput();
}

void BandCall::sizeOutput()
{
    std::uint8_t type = src.get<CMSSrc::CMSType>();
    // Types 2 and 3 give a single plane, others four.
    int planes = (type == 2 || type == 3) ? 1 : 4;
    std::size_t bits = std::size_t(1) << settings.get<CMSSettings::bCMSBitMode>();
    // The width is rounded up to eight pixels before the depth is applied: 64 x 8 pixels at 2 bits
    // need 8 * 2 * 4 * 8 = 512 bytes, and a width of 10 takes 4 bytes a line, not 3.
    std::size_t need = (src.get<CMSSrc::InWidth>() + 7u) / 8u * bits * planes * src.get<CMSSrc::InHeight>();
    // A pattern that is neither blank nor full, so bytes the call leaves alone don't pass for
    // either.
    output.assign(need, 0xA5);
    dst.set<CMSDst::ColorDstData>(output.data());
    dst.set<CMSDst::BufferLength>(std::int32_t(need));
}

std::vector<std::uint8_t> BandCall::plane(int p) const
{
    // The constructor doesn't set the height in dst, so planes are to be read after run.
    std::size_t size = lineBytes() * dst.get<CMSDst::Height>();
    return {output.begin() + p * size, output.begin() + (p + 1) * size};
}

int BandCall::level(int p, int column, int row) const
{
    int bits = 1 << dst.get<CMSDst::BitsExponent>();
    int perByte = 8 / bits;
    std::size_t at = p * lineBytes() * dst.get<CMSDst::Height>() + row * lineBytes() + column / perByte;
    // The first pixel sits in the highest bits: at 1 bit, column 10 is in byte 1, shifted down by
    // 7 - 2 = 5.
    int shift = (perByte - 1 - column % perByte) * bits;
    return (output[at] >> shift) & ((1 << bits) - 1);
}

std::int32_t BandCall::run(PfnGDIPrintCMSmain call) { return call(&src, &settings, &calibrations, &dst); }

// An export bound by name, cast to its own type (through the generic function type, as callers must).
template <typename F>
F bind(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The renderer loads "<model prefix>CMS.dll" from the printer-driver folder and binds both exports by
// name; the built module is staged there in a private sandbox root.
const Module& Module::get()
{
    // Constructed before the module, so the folder below resolves inside the sandbox. Both statics
    // are set up once; if the setup of the module throws, the next call tries it again.
    static ps::fs::ScopedTestRoot root;
    static const Module module = [] {
        const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
        auto host = ps::fs::toHostPath(folder);
        if (!host) throw std::runtime_error("no driver folder in the sandbox root");
        std::filesystem::create_directories(*host);
        std::filesystem::path built = HUEMATCH_MODULE;
        // The copy keeps the built file's name, which must therefore equal the prefix plus
        // kLibrarySuffix loaded below.
        std::filesystem::copy_file(built, *host / built.filename(), std::filesystem::copy_options::overwrite_existing);

        Module m;
        m.handle = LoadLibraryW((folder + u"\\KRM7300" + ps::to_utf16(kLibrarySuffix)).c_str());
        if (!m.handle) throw std::runtime_error("LoadLibraryW failed: " + std::to_string(GetLastError()));
        m.main = bind<PfnGDIPrintCMSmain>(static_cast<HMODULE>(m.handle), kMainExportName);
        m.version = bind<PfnGetCMSDllVersion>(static_cast<HMODULE>(m.handle), kVersionExportName);
        return m;
    }();
    return module;
}

}  // namespace cms::test
