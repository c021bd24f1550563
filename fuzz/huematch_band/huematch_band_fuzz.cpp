// Fuzzes GDIPrintCMSmain with arbitrary records over buffers sized from those records.
//
// Input: 43 bytes of CMSSrc, 30 of CMSSettings, 36 of CMSDst, one byte of null-pointer flags, then up to
// 1,024 calibration bytes. Bands are capped at 256 x 64 pixels and the row stride at 2,048 bytes so a
// run stays fast; the refusals and the whole pipeline are all reachable within those bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "cms/records.h"
#include "print_band.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cms;
    constexpr std::size_t kRecords = CMSSrc::size + CMSSettings::size + CMSDst::size + 1;
    std::vector<std::uint8_t> input(data, data + size);
    input.resize(std::max(input.size(), kRecords + 1024), 0);

    CMSSrc src;
    CMSSettings settings;
    CMSCalibrations calibrations;
    CMSDst dst;
    std::memcpy(src.bytes, input.data(), CMSSrc::size);
    std::memcpy(settings.bytes, input.data() + CMSSrc::size, CMSSettings::size);
    std::memcpy(dst.bytes, input.data() + CMSSrc::size + CMSSettings::size, CMSDst::size);
    const std::uint8_t nulls = input[kRecords - 1];
    std::vector<std::uint8_t> curves(input.begin() + kRecords, input.begin() + kRecords + 1024);

    std::uint16_t width = src.get<CMSSrc::InWidth>() % 257, height = src.get<CMSSrc::InHeight>() % 65;
    std::uint32_t stride = src.get<CMSSrc::InputDataLineByte>() % 2049;
    src.set<CMSSrc::InWidth>(width);
    src.set<CMSSrc::InHeight>(height);
    src.set<CMSSrc::InputDataLineByte>(stride);
    std::vector<std::uint8_t> source(height ? (height - 1u) * stride + 4u * width + 4u : 4u);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint8_t(i * 37 + nulls);

    // The library clears as many bytes as the record claims: hand it that many.
    std::int32_t length = dst.get<CMSDst::BufferLength>() % (1 << 18);
    dst.set<CMSDst::BufferLength>(length);
    std::vector<std::uint8_t> output(std::size_t(std::max(length, 1)));

    src.set<CMSSrc::ColorSrcData>(nulls & 1 ? nullptr : source.data());
    calibrations.set<CMSCalibrations::HalfToneCurve>(nulls & 2 ? nullptr : curves.data());
    dst.set<CMSDst::ColorDstData>(nulls & 4 ? nullptr : output.data());
    printBand(nulls & 8 ? nullptr : &src, nulls & 16 ? nullptr : &settings,
              nulls & 32 ? nullptr : &calibrations, nulls & 64 ? nullptr : &dst);
    ps::debug::clear();  // the sink keeps everything; a long run must not grow it without end
    return 0;
}
