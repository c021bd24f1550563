// The GIF block walker: frames found past application and comment blocks, extracted frames that
// decode alone, and data that stops the walk.
#include "uicontrols/gif_blocks.h"

#include <gtest/gtest.h>

#include "gif_writer.h"
#include "ole/decoded_picture.h"

namespace gif = ps::uicontrols::gif;

namespace {

// Builds one GIF of three solid frames and walks it block by block. readScreen gives the offset of
// the first block, nextFrame finds a frame from an offset, and that frame's end is where the next
// search starts. The tests compare the frames with what was written, decode each one cut out
// alone, and damage copies of the data to see where the walk stops.
std::vector<uint8_t> threeFrames()
{
    testgif::FrameSpec middle = testgif::solid(2, 3, 4, 2, 0x0000FF, 7, 3);
    // Puts a comment between the control block and the image, so the walker has to carry the frame
    // across it.
    middle.commentAfterControl = true;
    return testgif::write(10, 8, {0x112233, 0x445566}, {testgif::solid(0, 0, 10, 8, 0xFF0000, 0, 1), middle,
                                                       testgif::solid(5, 5, 3, 3, 0x00FF00, std::nullopt)},
                          1);
}

TEST(GifBlocks, FramesWithTheirControlDataAndPlace)
{
    std::vector<uint8_t> data = threeFrames();
    std::optional<gif::Screen> screen = gif::readScreen(data);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, 10);
    EXPECT_EQ(screen->height, 8);
    // Two colours of three bytes each; the background below is the second of them.
    EXPECT_EQ(screen->globalTableBytes, 6u);
    EXPECT_EQ(screen->background, RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(gif::countFrames(data, screen->firstBlock), 3);

    struct Expected {
        DWORD delay;
        int disposal, left, top, width, height;
        uint32_t colour;
    };
    // The last frame was written without a delay and must report kNoDelay, which differs from the
    // real delay of 0 in the first.
    const Expected expected[] = {{0, 1, 0, 0, 10, 8, 0xFF0000}, {7, 3, 2, 3, 4, 2, 0x0000FF},
                                 {gif::kNoDelay, 0, 5, 5, 3, 3, 0x00FF00}};
    size_t offset = screen->firstBlock;
    for (const Expected& e : expected) {
        std::optional<gif::Frame> f = gif::nextFrame(data, offset);
        ASSERT_TRUE(f);
        offset = f->end;
        EXPECT_EQ(f->delay, e.delay);
        EXPECT_EQ(f->disposal, e.disposal);
        EXPECT_EQ(f->left, e.left);
        EXPECT_EQ(f->top, e.top);
        EXPECT_EQ(f->width, e.width);
        EXPECT_EQ(f->height, e.height);
        // The cut-out frame is a GIF of its own that decodes to the frame's pixels.
        std::vector<uint8_t> single = gif::extractFrame(data, *screen, *f);
        // 0x3B is the GIF trailer, which the cut-out frame needs to be a complete file.
        EXPECT_EQ(single.back(), 0x3B);
        ps::ole::DecodedPicture picture = ps::ole::decodeGif(single);
        ASSERT_TRUE(picture.ok()) << picture.error;
        EXPECT_EQ(picture.width, e.width);
        // The mask drops the top byte and leaves the colour. Each frame is solid, so one pixel is
        // enough.
        EXPECT_EQ(picture.pixels.at(0) & 0xFFFFFF, e.colour);
    }
    // Past the third frame only the trailer is left, so there is no frame to return.
    EXPECT_FALSE(gif::nextFrame(data, offset));
}

TEST(GifBlocks, TheCommentBetweenControlAndImageStaysInTheFrame)
{
    std::vector<uint8_t> data = threeFrames();
    std::optional<gif::Screen> screen = gif::readScreen(data);
    std::optional<gif::Frame> first = gif::nextFrame(data, screen->firstBlock);
    std::optional<gif::Frame> second = gif::nextFrame(data, first->end);
    ASSERT_TRUE(second);
    EXPECT_EQ(gif::kindAt(data, second->start), gif::BlockKind::Control);
    // The frame starts at its control block, so adding that block's length lands on whatever
    // follows it, here the comment.
    size_t afterControl = second->start + gif::blockLength(data, second->start);
    EXPECT_EQ(gif::kindAt(data, afterControl), gif::BlockKind::Comment);
}

TEST(GifBlocks, BadOrShortDataStopsTheWalk)
{
    std::vector<uint8_t> data = threeFrames();
    std::optional<gif::Screen> screen = gif::readScreen(data);
    ASSERT_TRUE(screen);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int frames;
    };
    std::vector<uint8_t> unknown = data;
    std::optional<gif::Frame> first = gif::nextFrame(data, screen->firstBlock);
    // first->end is the first byte after frame one, so the walk counts 1 and stops there.
    unknown[first->end] = 0x99;  // an unknown introducer after the first frame
    std::optional<gif::Frame> second = gif::nextFrame(data, first->end);
    const auto cutAt = [&](size_t n) { return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The 10-byte cut falls short of the 13 bytes of signature and screen descriptor, so
    // readScreen fails and the loop counts 0. A cut 3 bytes before the second frame's end leaves
    // only the first whole. Without the trailer all 3 frames are still complete and counted.
    const Case cases[] = {
        {"cut inside the second image", cutAt(second->end - 3), 1},
        {"cut inside the screen descriptor", cutAt(10), 0},
        {"an unknown block", unknown, 1},
        {"no trailer", std::vector<uint8_t>(data.begin(), data.end() - 1), 3},
    };
    for (const Case& c : cases) {
        std::optional<gif::Screen> s = gif::readScreen(c.bytes);
        EXPECT_EQ(s ? gif::countFrames(c.bytes, s->firstBlock) : 0, c.frames) << c.what;
    }
}

}  // namespace
