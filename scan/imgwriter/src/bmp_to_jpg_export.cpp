// BmpToJpg: the push-scan manager's conversion of a BMP file to a JPEG file, narrow paths.
#include <vector>

#include "base/text.h"
#include "bmp_file.h"
#include "bmp_to_jpeg.h"
#include "imgwriter/imgwriter.h"
#include "log.h"
#include "win_file.h"

using namespace imgwriter;

extern "C" int BmpToJpg(const char* bmpPath, int quality, const char* jpegPath)
{
    log("BmpToJpeg()<--------");
    if (!bmpPath || !jpegPath) return 0;
    const std::u16string bmp = ps::to_utf16(bmpPath);
    const std::u16string jpeg = ps::to_utf16(jpegPath);
    std::vector<uint8_t> bytes;
    {
        FileHandle in = openForReading(bmp.c_str());
        if (!in) {
            log("fopen error!");
            return 0;
        }
        if (!readWholeFile(in.get(), bytes)) return 0;
    }
    BmpLayout layout;
    if (!checkBmpFile(bytes, layout)) {
        log("BmpToJpeg: not a BMP of 1, 8 or 24 bits with all its rows");
        return 0;
    }
    bool ok;
    {
        FileHandle out = createForWriting(jpeg.c_str());
        if (!out) return 0;
        ok = convertBmpToJpeg(bytes, quality, fileSink(out.get()));
    }
    if (!ok) {
        // The BMP stays for the caller; a half-written JPEG would only mislead.
        deleteFile(jpeg);
        return 0;
    }
    deleteFile(bmp);
    log("BmpToJpeg()-------->");
    return 1;
}
