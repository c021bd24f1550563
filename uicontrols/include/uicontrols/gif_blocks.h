// The GIF block walker of the animated picture: block lengths, frames and single-frame GIFs cut out
// of an animated one. Nothing here reads past the data it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/types.h"

namespace ps::uicontrols::gif {

inline constexpr size_t kHeaderBytes = 6;
inline constexpr size_t kScreenDescriptorBytes = 7;
inline constexpr DWORD kNoDelay = 0xFFFFFFFF;  // a frame without a control extension

// The logical screen: what follows the 6-byte header.
struct Screen {
    int width = 0;
    int height = 0;
    size_t globalTableBytes = 0;  // 3 × 2^(n+1) when the table is present, else 0
    COLORREF background = 0xFFFFFF;  // the table's entry at the background index, when present
    size_t firstBlock = 0;        // 13 + the global colour table
};

// Null when the data is shorter than the header, the descriptor and its colour table.
std::optional<Screen> readScreen(std::span<const uint8_t> data);

enum class BlockKind { Application, Comment, Control, PlainText, Image, Trailer, Unknown };

BlockKind kindAt(std::span<const uint8_t> data, size_t offset);
// The length of the block at `offset`; 0 for an unknown introducer or a block that would end beyond
// the data.
size_t blockLength(std::span<const uint8_t> data, size_t offset);

struct Frame {
    size_t start = 0;  // first byte of its first block (the control extension when it has one)
    size_t end = 0;    // one past its image or plain-text block
    DWORD delay = kNoDelay;  // hundredths of a second
    int disposal = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

// The frame that starts at or after `offset` (application and comment extensions before it skipped),
// and the offset after it; null at the trailer, an unknown block or a block past the data.
std::optional<Frame> nextFrame(std::span<const uint8_t> data, size_t offset);
int countFrames(std::span<const uint8_t> data, size_t firstBlock);

// A GIF of one frame: the source's header, screen descriptor and global colour table, the frame's
// bytes and a trailer.
std::vector<uint8_t> extractFrame(std::span<const uint8_t> data, const Screen& screen, const Frame& frame);

}  // namespace ps::uicontrols::gif
