// The JPEG page decoder the platforms share: the received bytes go to a working file, which libjpeg
// decodes one scan line at a time into a buffer of the page's size.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace scanlink
