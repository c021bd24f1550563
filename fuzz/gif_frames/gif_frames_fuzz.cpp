// Fuzz target: the animated picture's GIF block walker and frame extractor, and each extracted frame
// through the GIF decoder, as a load does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ole/decoded_picture.h"
#include "uicontrols/gif_blocks.h"

namespace gif = ps::uicontrols::gif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The walker's cost grows with the number of blocks, not their size; 256 KiB holds thousands of
    // small frames, which is where its mistakes would be.
    if (size > (256u << 10))
        return 0;
    std::span<const uint8_t> bytes(data, size);
    std::optional<gif::Screen> screen = gif::readScreen(bytes);
    if (!screen)
        return 0;
    int counted = gif::countFrames(bytes, screen->firstBlock);
    int walked = 0;
    size_t offset = screen->firstBlock;
    while (std::optional<gif::Frame> f = gif::nextFrame(bytes, offset)) {
        if (f->end <= offset || f->end > size || f->start < offset || f->start >= f->end)
            std::abort();  // a frame must lie inside the data, after the previous one
        std::vector<uint8_t> single = gif::extractFrame(bytes, *screen, *f);
        if (single.size() != screen->firstBlock + (f->end - f->start) + 1)
            std::abort();
        if (walked < 8)
            (void)ps::ole::decodeGif(single);
        offset = f->end;
        ++walked;
    }
    if (walked != counted)
        std::abort();
    return 0;
}
