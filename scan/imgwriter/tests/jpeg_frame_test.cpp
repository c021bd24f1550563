// The JPEG frame-header reader that gives every PDF image object its size and colour space.
#include "jpeg_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "jpeg_codec.h"

using namespace imgwriter;

namespace {

// Feeds the frame reader coded images, hand-written headers and broken files, and checks whether
// it finds the frame, waits for more bytes or refuses. codedJpeg makes real files in memory
// through compressJpeg, handing out the same flat row for each line, so its buffer stays one row
// long. The frame's fields are looked at only after the status says Found.
std::vector<uint8_t> codedJpeg(int width, int height, int components)
{
    std::vector<uint8_t> row(static_cast<size_t>(width) * components, 128);
    std::vector<uint8_t> out;
    JpegSettings s{width, height, components, 75, 300};
    EXPECT_TRUE(compressJpeg(s, [&](int) { return row.data(); },
                             [&](const uint8_t* d, size_t n) {
                                 out.insert(out.end(), d, d + n);
                                 return true;
                             }));
    return out;
}

JpegFrameStatus read(const std::vector<uint8_t>& bytes, JpegFrame& frame)
{
    return readJpegFrame(bytes, frame);
}

}  // namespace

TEST(JpegFrame, ReadsSizeAndComponentsOfCodedFiles)
{
    struct Case {
        // The cases take sizes that need both bytes of a field (2480 is 0x09B0), sizes that are no
        // multiple of the 8-pixel block, and the smallest image.
        int width, height, components;
    } cases[] = {{2480, 3508, 3}, {17, 5, 1}, {1, 1, 3}};
    for (const Case& c : cases) {
        JpegFrame frame;
        ASSERT_EQ(read(codedJpeg(c.width, c.height, c.components), frame), JpegFrameStatus::Found);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.components, c.components);
    }
}

TEST(JpegFrame, SkipsSegmentsAndFillBytesBeforeTheFrame)
{
    // SOI, an APP1 of 10 bytes, fill bytes, a DHT (C4, not a frame), then SOF2 (progressive).
    const std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x0A, 1,    2,    3,    4,    5,   6,   7,
                                       8,    0xFF, 0xFF, 0xFF, 0xC4, 0x00, 0x03, 0x00, 0xFF, 0xC2, 0x00, 0x0B, 8,
                                       0x01, 0x02, 0x03, 0x04, 0x01, 0x01, 0x11, 0x00};
    JpegFrame frame;
    ASSERT_EQ(read(file, frame), JpegFrameStatus::Found);
    // The frame segment holds height before width, high byte first, so 01 02 03 04 is 258 rows of
    // 772 columns; four different bytes would betray a swap.
    EXPECT_EQ(frame.height, 0x0102);
    EXPECT_EQ(frame.width, 0x0304);
    EXPECT_EQ(frame.components, 1);
}

TEST(JpegFrame, AsksForMoreUntilTheFrameIsIn)
{
    const std::vector<uint8_t> file = codedJpeg(40, 30, 3);
    JpegFrame frame;
    bool found = false;
    // Starts with no bytes at all: a prefix of a good file, even the empty one, must not count as
    // invalid.
    for (size_t n = 0; n <= file.size() && !found; ++n) {
        const JpegFrameStatus status = readJpegFrame(std::span(file).first(n), frame);
        ASSERT_NE(status, JpegFrameStatus::Invalid) << n;
        found = status == JpegFrameStatus::Found;
    }
    EXPECT_TRUE(found);
}

TEST(JpegFrame, RefusesWhatIsNoUsableFrame)
{
    const std::vector<std::vector<uint8_t>> bad = {
        {0x89, 'P', 'N', 'G'},                                      // not a JPEG
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02},                       // scan before any frame
        {0xFF, 0xD8, 0xFF, 0xD9},                                   // end of image
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},                       // length below 2
        {0xFF, 0xD8, 0x12, 0x34},                                   // garbage where a marker belongs
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 0, 0, 5, 1},     // height 0 (DNL)
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x05, 8, 0, 5, 0, 5, 1},     // frame segment too short
    };
    // Some entries are cut short as well, yet they must be refused at once and not wait for more.
    // The height 0 entry announces 11 bytes and holds 8, but its size is already known to be
    // unusable.
    for (const auto& file : bad) {
        JpegFrame frame;
        EXPECT_EQ(read(file, frame), JpegFrameStatus::Invalid);
    }
}
