// A push-scan event from any input: byte 0 picks the platform flags, the rest is read both as the
// command-line characters (UTF-16 little-endian) and as the service's "EventData" bytes. Every record
// accepted decodes to a job inside the tables.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/debug.h"
#include "command_line.h"
#include "push_event.h"

namespace {

void checkJob(const common::relay::EventData& event, const scanrelay::RelayFlags& flags)
{
    scanrelay::DecodedEvent d = scanrelay::DecodePushEvent(event, flags);
    if (d.failure != scanrelay::DecodeFailure::None) return;
    const auto& job = d.job;
    if (job.resolution < 75 || job.resolution > 600 || job.colourMode < 0 || job.colourMode > 2) std::abort();
    if (job.width <= 0 || job.width > 14031 || job.height <= 0 || job.height > 20408) std::abort();
    if (job.pixelsWide != job.width * job.resolution / 1200 || job.pixelsHigh != job.height * job.resolution / 1200)
        std::abort();
    int type = static_cast<int>(job.saveType);
    if (type != 2 && type != 3 && type != 4 && type != 6 && type != 7 && type != 10) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The service's value is read into 64 bytes and an argument worth decoding is a few characters long;
    // 256 bytes cover both with room to spare.
    if (size < 1 || size > 256) return 0;
    ps::debug::clear();
    scanrelay::RelayFlags flags;
    flags.platformC = data[0] & 1;
    flags.lumoA3 = data[0] & 2;
    flags.ambit = data[0] & 4;
    flags.qt4410 = data[0] & 8;
    flags.platformN = data[0] & 16;
    const uint8_t* rest = data + 1;
    size_t count = size - 1;

    std::u16string characters;
    for (size_t i = 0; i + 1 < count; i += 2) characters += static_cast<char16_t>(rest[i] | rest[i + 1] << 8);
    common::relay::EventData event;
    if (scanrelay::EventFromCharacters(characters, flags, event)) {
        if (event.header != common::relay::kEventHeader) std::abort();
        checkJob(event, flags);
    }
    if (scanrelay::EventFromStillImage(rest, count, flags, event)) checkJob(event, flags);

    std::vector<std::u16string> args{u"ScanRelay.exe", characters, u"device", u"210200"};
    scanrelay::ChooseAction(args);
    args.pop_back();
    scanrelay::ChooseAction(args);
    return 0;
}
