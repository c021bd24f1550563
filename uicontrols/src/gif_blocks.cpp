// The GIF block walker: each block's length from its introducer, label and sub-blocks.
#include "uicontrols/gif_blocks.h"

#include <cstring>

namespace ps::uicontrols::gif {

namespace {

// Walks the blocks of a GIF without decoding its pixels. readScreen finds where the blocks begin,
// blockLength steps over one block, and nextFrame gathers a control extension and its image into
// one byte range. extractFrame makes a separate GIF out of such a range. No state is kept: the
// caller passes the offset of a block and goes on from the returned frame's end. A length of 0 or
// an empty optional ends the walk.
constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;

// Low byte first: 0x2C 0x01 gives 300. The caller makes sure that both bytes exist.
int le16(std::span<const uint8_t> d, size_t at) { return d[at] | (d[at + 1] << 8); }

// Bit 7 tells whether there is a table; the low three bits n stand for 2^(n+1) colours of 3 bytes.
// So 0x80 gives 6 bytes, 0x87 gives 768 and 0x07 gives 0.
size_t colourTableBytes(uint8_t packed) { return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0; }

// The length of the run of sub-blocks starting at `at` (size bytes, data and the terminating zero);
// 0 when the run does not end within the data.
size_t subBlocksLength(std::span<const uint8_t> d, size_t at)
{
    // Hops from one size byte to the next. For 02 AA BB 00, p goes from 0 to 3, finds the zero and
    // the length is 4.
    size_t p = at;
    while (p < d.size()) {
        uint8_t size = d[p];
        if (size == 0)
            return p + 1 - at;
        p += size_t{size} + 1;
    }
    return 0;
}

// A block of `fixed` bytes followed by sub-blocks; 0 when it runs past the data.
size_t withSubBlocks(std::span<const uint8_t> d, size_t offset, size_t fixed)
{
    // Equality fails too, because at least the terminating zero must follow the fixed part.
    if (offset + fixed >= d.size())
        return 0;
    size_t run = subBlocksLength(d, offset + fixed);
    return run ? fixed + run : 0;
}

}  // namespace

std::optional<Screen> readScreen(std::span<const uint8_t> d)
{
    if (d.size() < kHeaderBytes + kScreenDescriptorBytes)
        return std::nullopt;
    Screen s;
    s.width = le16(d, 6);
    s.height = le16(d, 8);
    uint8_t packed = d[10];
    s.globalTableBytes = colourTableBytes(packed);
    s.firstBlock = kHeaderBytes + kScreenDescriptorBytes + s.globalTableBytes;
    // extractFrame copies everything up to firstBlock, so a colour table cut off by the end of the
    // data is refused here.
    if (s.firstBlock > d.size())
        return std::nullopt;
    if (s.globalTableBytes) {
        // Byte 11 is the background's index in the global table, which starts at 13: index 2 reads
        // from 19. An index beyond the table leaves the default background.
        size_t entry = 13 + size_t{d[11]} * 3;
        if (entry + 3 <= s.firstBlock)
            s.background = RGB(d[entry], d[entry + 1], d[entry + 2]);
    }
    return s;
}

BlockKind kindAt(std::span<const uint8_t> d, size_t offset)
{
    if (offset >= d.size())
        return BlockKind::Unknown;
    switch (d[offset]) {
    case kImage: return BlockKind::Image;
    case kTrailer: return BlockKind::Trailer;
    case kExtension:
        if (offset + 1 >= d.size())
            return BlockKind::Unknown;
        switch (d[offset + 1]) {
        case 0xFF: return BlockKind::Application;
        case 0xFE: return BlockKind::Comment;
        case 0xF9: return BlockKind::Control;
        case 0x01: return BlockKind::PlainText;
        default: return BlockKind::Unknown;
        }
    default: return BlockKind::Unknown;
    }
}

size_t blockLength(std::span<const uint8_t> d, size_t offset)
{
    size_t length = 0;
    switch (kindAt(d, offset)) {
    // The fixed parts count the introducer, the label and a leading size byte with its data where
    // there is one: 2 + 1 + 11 = 14 here, 2 for a comment and 2 + 1 + 12 = 15 for plain text.
    case BlockKind::Application: length = withSubBlocks(d, offset, 14); break;
    case BlockKind::Comment: length = withSubBlocks(d, offset, 2); break;
    case BlockKind::Control: length = 8; break;
    case BlockKind::PlainText: length = withSubBlocks(d, offset, 15); break;
    case BlockKind::Image:
        // The descriptor (10 bytes) and the code size byte, the local colour table, then the data.
        if (offset + 10 > d.size())
            return 0;
        // The local table shifts the data: packed byte 0x81 adds 12 bytes, making the fixed part
        // 23.
        length = withSubBlocks(d, offset, 11 + colourTableBytes(d[offset + 9]));
        break;
    case BlockKind::Trailer: length = 1; break;
    case BlockKind::Unknown: return 0;
    }
    // This bound matters for the control extension, whose 8 bytes have not been checked against
    // the data yet.
    return offset + length <= d.size() ? length : 0;
}

std::optional<Frame> nextFrame(std::span<const uint8_t> d, size_t offset)
{
    Frame f;
    bool haveControl = false;
    for (;;) {
        size_t length = blockLength(d, offset);
        // Stopping at 0 also guarantees that offset grows on each pass, so the loop ends.
        if (length == 0)
            return std::nullopt;
        BlockKind kind = kindAt(d, offset);
        switch (kind) {
        case BlockKind::Trailer:
            return std::nullopt;
        case BlockKind::Application:
        case BlockKind::Comment:
            // Before a frame these are skipped; after its control extension they belong to it.
            if (!haveControl)
                f.start = offset + length;
            break;
        case BlockKind::Control:
            // The first control extension sets the start, delay and disposal; a further one before
            // the image stays inside the range but changes nothing.
            if (!haveControl) {
                f.start = offset;
                f.delay = static_cast<DWORD>(le16(d, offset + 4));
                // Disposal sits in bits 2 to 4: a packed byte of 0x09 gives 2.
                f.disposal = (d[offset + 3] >> 2) & 7;
                haveControl = true;
            }
            break;
        case BlockKind::Image:
            f.left = le16(d, offset + 1);
            f.top = le16(d, offset + 3);
            f.width = le16(d, offset + 5);
            f.height = le16(d, offset + 7);
            [[fallthrough]];
        // A plain text block also completes a frame, but its position and size keep the defaults
        // of Frame.
        case BlockKind::PlainText:
            if (!haveControl)
                f.start = offset;
            f.end = offset + length;
            return f;
        case BlockKind::Unknown:
            return std::nullopt;
        }
        offset += length;
    }
}

int countFrames(std::span<const uint8_t> d, size_t firstBlock)
{
    int count = 0;
    size_t offset = firstBlock;
    // A frame that is cut off or follows an unknown block ends the count; the complete ones before
    // it still count.
    while (std::optional<Frame> f = nextFrame(d, offset)) {
        ++count;
        offset = f->end;
    }
    return count;
}

std::vector<uint8_t> extractFrame(std::span<const uint8_t> d, const Screen& screen, const Frame& frame)
{
    std::vector<uint8_t> out;
    out.reserve(screen.firstBlock + (frame.end - frame.start) + 1);
    // The header and global colour table are repeated in front of the frame, since its pixels may
    // index that table.
    out.insert(out.end(), d.begin(), d.begin() + static_cast<std::ptrdiff_t>(screen.firstBlock));
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(frame.start), d.begin() + static_cast<std::ptrdiff_t>(frame.end));
    out.push_back(kTrailer);
    return out;
}

}  // namespace ps::uicontrols::gif
