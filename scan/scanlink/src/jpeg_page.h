// The JPEG page decoder the platforms share: the received bytes go to a working file, which libjpeg
// decodes one scan line at a time into a buffer of the page's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace scanlink {

struct JpegPage {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 colour
    std::unique_ptr<uint8_t[]> pixels;  // height rows of width × components bytes
};

// Writes `bytes` to the working file (a Windows path) and decodes it; a decoded page's working file is
// deleted unless "Save Images" keeps page files. false, with a log line, when the file cannot be
// written or the data is no decodable JPEG image (the file then stays for a look).
bool decodeJpegPage(const uint8_t* bytes, size_t size, const std::u16string& workFile, JpegPage& page);
// Decodes a JPEG file.
bool decodeJpegFile(const std::u16string& path, JpegPage& page);
// Brings a decoded page to the job's `components` (1 grey, 3 colour): a device that sends the other kind
// is met halfway, grey spread over the three channels, colour averaged. false, with a log line, when the
// page or the request is neither kind or the memory runs out; the page is then unchanged.
bool matchComponents(JpegPage& page, int components);

// The decoded image's size, given with every band.
struct JpegFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;  // 1 grey, 3 colour
};
// Takes one band of whole rows (row length width × components) while the buffer holds it.
using JpegBandFn = void (*)(void* context, const JpegFrame& frame, uint8_t* rows, uint32_t count);
enum class JpegBands { Decoded, Damaged, RowTooLong };
// Decodes an open JPEG file from its start a band at a time: as many rows as fit `buffer` are read
// one scan line at a time and handed to `band`, so a page never needs memory of its own size. A damaged
// image stops the decoding (the bands before stay delivered); a row longer than the buffer delivers
// nothing.
JpegBands decodeJpegBands(FILE* file, uint8_t* buffer, uint32_t size, JpegBandFn band, void* context);

}  // namespace scanlink
