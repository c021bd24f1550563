// Reading a page JPEG's length and frame header from its file.
#include "jpeg_file_info.h"

#include <vector>

#include "base/errors.h"
#include "win_file.h"

namespace imgwriter {

bool readJpegFileInfo(const WCHAR* path, JpegFileInfo& info)
{
    FileHandle file = openForReading(path);
    if (!file) return false;
    const int64_t size = fileSize(file.get());
    if (size <= 0) return ps::fail(false, ERROR_INVALID_DATA);
    info.length = static_cast<uint64_t>(size);

    // Scanner JPEGs carry their frame header within the first few hundred bytes; larger application
    // segments before it are read on in steps.
    std::vector<uint8_t> head;
    size_t want = 4096;
    for (;;) {
        const size_t have = head.size();
        head.resize(want);
        const int64_t got = readSome(file.get(), std::span(head).subspan(have));
        if (got < 0) return false;
        head.resize(have + static_cast<size_t>(got));
        const JpegFrameStatus status = readJpegFrame(head, info.frame);
        if (status == JpegFrameStatus::Found) return true;
        if (status == JpegFrameStatus::Invalid || got == 0) return ps::fail(false, ERROR_INVALID_DATA);
        want = head.size() * 2;
    }
}

}  // namespace imgwriter
