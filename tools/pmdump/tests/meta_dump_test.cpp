// The record reader behind pmdump: the Graph Data decoders on the coder's edge cases, a page with one
// command of every kind, whole spools, and malformed input reported with its offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meta_dump.h"
#include "render/meta_records.h"
#include "render/stream_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct PixelCase {
    const char* name;
    Bytes list;
    // The starting point counts as a pixel, so a run of 300 steps gives 301.
    size_t pixels;
    pmdump::Pixel last;
};

TEST(PixelList, DecodesRunsJumpsAndRepeatedPoints)
{
    // Each list opens with the start x as a little-endian u16, and then come codes whose top three
    // bits choose the direction. A run's low five bits hold its length, with 0x1C and 0x1D moving
    // it into a following byte or u16. 28 is therefore the first length that cannot stand in the
    // code itself, and 0x2C, 0x01 reads as 0x012C = 300. Low bits 0 take a jump from two nibbles,
    // x first: 0x32 is 3 across, 2 down. Low bits 0x1F take a u16 for x and a byte for y.
    const PixelCase cases[] = {
        {"300 unit steps right as one u16 run", {5, 0, 0x1D, 0x2C, 0x01}, 301, {305, 0}},
        {"28 steps down-left as a byte run", {10, 0, (8 - 1) << 5 | 0x1C, 28}, 29, {-18, 28}},
        {"repeated point: top bits 111, zero jump", {7, 0, 0xE0, 0x00}, 2, {7, 0}},
        {"nibble jump right 3 down 2", {0, 0, (7 - 1) << 5 | 0, 0x32}, 2, {3, 2}},
        {"u16 jump left 300 up 1", {0, 1, (5 - 1) << 5 | 0x1F, 0x2C, 0x01, 1}, 2, {256 - 300, -1}},
    };
    for (const PixelCase& c : cases) {
        std::vector<pmdump::Pixel> out;
        size_t faultAt = 0;
        ASSERT_TRUE(pmdump::decodePixelList(c.list, 0, out, faultAt)) << c.name;
        EXPECT_EQ(out.size(), c.pixels) << c.name;
        EXPECT_EQ(out.back().x, c.last.x) << c.name;
        EXPECT_EQ(out.back().y, c.last.y) << c.name;
    }
}

TEST(PixelList, CodesRunningPastTheListAreAFault)
{
    std::vector<pmdump::Pixel> out;
    size_t faultAt = 0;
    // The code 0x01 at offset 2 is complete, but 0x1D at offset 3 needs two count bytes and finds
    // one. The fault offset names the code that could not be finished, not the end of the list.
    EXPECT_FALSE(pmdump::decodePixelList(Bytes{1, 0, 0x01, 0x1D, 0x2C}, 0, out, faultAt));
    EXPECT_EQ(faultAt, 3u);
}

TEST(SpanColumn, DecodesChangesAndRepeats)
{
    // 20 identical spans: the first raw, then 0x8E with the count 19.
    std::vector<pmdump::Span> out;
    size_t faultAt = 0;
    // The four raw bytes are left 10 and right 50. A repeat applies the previous change again, and
    // with no change yet the span stays the same while the line moves on by one each time: 3 + 19
    // = 22.
    ASSERT_TRUE(pmdump::decodeSpanColumn(Bytes{10, 0, 50, 0, 0x8E, 19}, 3, out, faultAt));
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out.back().y, 22);
    EXPECT_EQ(out.back().left, 10);
    EXPECT_EQ(out.back().right, 50);

    // Nibble change (-1, +2), repeated three times; byte form (-100, 100); word form (+300, -300).
    out.clear();
    // 0xF2 holds two signed nibbles, F = -1 for left and 2 for right, and 0x83 applies them three
    // more times. Four changes in all take 10..50 to 6..58. 0x80 then reads two signed bytes,
    // giving -94..158, and 0x8F two signed little-endian words, giving 206..-142. The decoder
    // passes on negative and reversed edges as they come.
    ASSERT_TRUE(pmdump::decodeSpanColumn(Bytes{10, 0, 50, 0, 0xF2, 0x83, 0x80, 0x9C, 0x64, 0x8F, 0x2C, 0x01, 0xD4, 0xFE},
                                         0, out, faultAt));
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[4].left, 6);
    EXPECT_EQ(out[4].right, 58);
    EXPECT_EQ(out[5].left, -94);
    EXPECT_EQ(out[5].right, 158);
    EXPECT_EQ(out[6].left, 206);
    EXPECT_EQ(out[6].right, -142);

    out.clear();
    // 0x8F needs four bytes and only two follow, so the fault is at the code's own offset, 4,
    // after the raw first span.
    EXPECT_FALSE(pmdump::decodeSpanColumn(Bytes{0, 0, 1, 0, 0x8F, 1, 0}, 0, out, faultAt));
    EXPECT_EQ(faultAt, 4u);
}

// A page message with one band holding one command of each kind, built by hand.
class PageBuilder {
public:
    PageBuilder()
    {
        // Every block begins with its tag, so the offsets returned by data() count from the start
        // of the tag.
        for (int i = 0; i < meta::kBlockCount; ++i)
            blocks_[i].assign(meta::kBlockTags[i].begin(), meta::kBlockTags[i].end());
    }
    // Appends a record to a block and returns where it starts, which is the reference a command
    // carries. The offset has to be taken before the insert.
    uint32_t data(meta::Block b, const Bytes& bytes)
    {
        Bytes& block = blocks_[static_cast<int>(b)];
        const auto at = static_cast<uint32_t>(block.size());
        block.insert(block.end(), bytes.begin(), bytes.end());
        return at;
    }
    // Commands must be exactly 8 bytes, since build() derives their number from the total size.
    void command(Bytes c) { commands_.insert(commands_.end(), c.begin(), c.end()); }
    // Appends the index, commands and end marks to block 0 itself, so call it once per builder.
    Bytes build()
    {
        Bytes& mc = blocks_[0];
        mc.push_back(meta::kBandIndexMark);
        mc.push_back(1);
        Bytes entry(16, 0);
        // The count leaves out the closing BANDEND: seven commands are 56 bytes, and 56 / 8 = 7.
        // BANDEND repeats the same number in its third byte.
        meta::setU32(entry.data(), meta::bandindex::dwCommands, static_cast<uint32_t>(commands_.size() / 8));
        mc.insert(mc.end(), entry.begin(), entry.end());
        mc.insert(mc.end(), commands_.begin(), commands_.end());
        const Bytes end = {meta::MCMD_OP_BANDEND, 0, static_cast<uint8_t>(commands_.size() / 8), 0, 0, 0, 0, 0};
        mc.insert(mc.end(), end.begin(), end.end());
        // The page end mark goes into block 0 before the sizes are taken, so that block's size
        // covers it.
        mc.insert(mc.end(), meta::kPageEndMark.begin(), meta::kPageEndMark.end());
        Bytes page(meta::kPageHeadSize, 0);
        uint32_t offset = 0;
        for (int i = 0; i < meta::kBlockCount; ++i) {
            meta::PageHead::dwBlockSizes::write(page.data(), i, static_cast<uint32_t>(blocks_[i].size()));
            // Block offsets count from the end of the page head, so the first is 0 and each next
            // one adds the size of the block before it.
            meta::PageHead::dwBlockOffsets::write(page.data(), i, offset);
            offset += static_cast<uint32_t>(blocks_[i].size());
        }
        meta::PageHead::dwHeadSize::write(page.data(), meta::kPageHeadSize);
        meta::PageHead::dwDataSize::write(page.data(), offset);
        // This points into the page's storage, so the page information must be written before the
        // blocks are inserted below, which may move it.
        uint8_t* info = page.data() + meta::kPageInfoOffsetInHead;
        meta::PageInfo::wPageInfoSize::write(info, meta::kPageInfoSize);
        meta::PageInfo::wBandCount::write(info, 1);
        for (const Bytes& b : blocks_)
            page.insert(page.end(), b.begin(), b.end());
        return page;
    }

private:
    Bytes blocks_[meta::kBlockCount];
    Bytes commands_;
};

// Each command gets only the low byte of its data offset, so the blocks here must stay below 256
// bytes.
Bytes pageWithEveryCommand()
{
    PageBuilder b;
    const uint32_t brush = b.data(meta::Block::ColorRop, Bytes{1, 2, 3, 0, 4, 5, 6, 0, 8, 0, 2, 0, 1, 0, 1, 0xAA, 0x55});
    EXPECT_EQ(brush, 17u);
    b.command({meta::MCMD_OP_COLOR_ROP, 0xF0, 0, 2, 1, 0, 0, 3});  // pattern brush, ordinal 1
    Bytes bitmap(44 + 2, 0);
    // This u16 is what the dump prints as the width, 16.
    meta::setU16(bitmap.data(), 4, 16);
    const uint32_t blt = b.data(meta::Block::BitBlt, bitmap);
    b.command({meta::MCMD_OP_BITBLT, 1, 0, 0, static_cast<uint8_t>(blt), 0, 0, 0});
    const uint32_t pixels = b.data(meta::Block::Graph, Bytes{5, 0, 0x03});
    b.command({meta::MCMD_OP_PIXEL, 4, 3, 0, static_cast<uint8_t>(pixels), 0, 0, 0});
    const uint32_t column = b.data(meta::Block::Graph, Bytes{1, 0, 9, 0, 0x81});
    b.command({meta::MCMD_OP_SCANLINE0, 2, 5, 0, static_cast<uint8_t>(column), 0, 0, 0});
    const uint32_t spans = b.data(meta::Block::Graph, Bytes{1, 0, 2, 0, 3, 0, 4, 0});
    b.command({meta::MCMD_OP_SCANLINE1, 0, 1, 0, static_cast<uint8_t>(spans), 0, 0, 0});
    b.command({meta::MCMD_OP_RECTANGLE, 0, 7, 1, 100, 0, 20, 0});
    const uint32_t glyph = b.data(meta::Block::Font, Bytes{9, 'A', 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 1, 0, 1, 0, 0, 0xFF});
    b.command({static_cast<uint8_t>(0x80), static_cast<uint8_t>(glyph), 0, 0, 30, 0, 40, 0});
    return b.build();
}

TEST(MetaDump, PageWithEveryCommandReadsWhole)
{
    const Bytes page = pageWithEveryCommand();
    const pmdump::Dump dump = pmdump::readMetaFile(page);
    ASSERT_TRUE(dump.ok) << dump.fault << " at " << dump.faultOffset;
    const std::string json = pmdump::renderJson(dump);
    for (const char* expected : {"\"brushOrdinal\":1", "\"colorA\":\"0x00030201\"", "\"op\":\"BITBLT\"", "\"width\":16",
                                 "\"pixels\":[\"5,4\",\"6,4\",\"7,4\",\"8,4\"]", "\"spans\":[\"2:1..9\",\"3:1..9\"]",
                                 "\"spans\":[\"0:1..2\",\"0:3..4\"]", "\"op\":\"RECTANGLE\"", "\"charCode\":65",
                                 "\"op\":\"BANDEND\"", "\"pageEnd\":\"WSMF\""})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << " in " << json;
}

TEST(MetaDump, EveryCutOfAPageIsAFaultNeverACrash)
{
    const Bytes page = pageWithEveryCommand();
    // Starts at 0, so empty input must be a fault too, and ends one byte short of the whole page.
    for (size_t n = 0; n < page.size(); ++n) {
        const pmdump::Dump dump = pmdump::readMetaFile(std::span<const uint8_t>(page.data(), n));
        EXPECT_FALSE(dump.ok) << n;
        EXPECT_LE(dump.faultOffset, page.size()) << n;
    }
}

TEST(MetaDump, ReferenceOutsideItsBlockIsReportedAtTheCommand)
{
    Bytes page = pageWithEveryCommand();
    // The BITBLT command is the second of the band; point it past the BitBlt Data block.
    const size_t commands = meta::kPageHeadSize + meta::kTagSize + 2 + 16;
    // Each command takes 8 bytes, so + 8 reaches the second one, and + 4 is the low byte of its
    // data offset.
    page[commands + 8 + 4] = 0xF0;
    const pmdump::Dump dump = pmdump::readMetaFile(page);
    EXPECT_FALSE(dump.ok);
    // The fault is placed at the start of the command, not at the changed byte four further on.
    EXPECT_EQ(dump.faultOffset, commands + 8);
}

Bytes jobRecord()
{
    Bytes job(meta::kJobHeadSize, 0);
    meta::JobHead::dwTag::write(job.data(), meta::kJobMagic);
    meta::JobHead::dwSize::write(job.data(), meta::kJobHeadSize);
    meta::JobInfo::wJobInfoSize::write(meta::JobHead::info::at(job.data()), meta::kJobInfoSizeWord);
    // A nonzero value that the tests can look for in the text and JSON output.
    meta::JobInfo::wCompressMode::write(meta::JobHead::info::at(job.data()), 2);
    return job;
}

TEST(MetaDump, SpoolsEndInGdijOrInThePlJobEnd)
{
    Bytes spool = jobRecord();
    const Bytes page = pageWithEveryCommand();
    spool.insert(spool.end(), page.begin(), page.end());
    Bytes formatOne = spool;
    formatOne.insert(formatOne.end(), {'G', 'D', 'I', 'J'});
    pmdump::Dump dump = pmdump::readMetaFile(formatOne);
    ASSERT_TRUE(dump.ok) << dump.fault;
    EXPECT_NE(pmdump::renderText(dump).find("wCompressMode=2"), std::string::npos);
    EXPECT_NE(pmdump::renderText(dump).find("kind=GDIJ"), std::string::npos);

    Bytes rendered = spool;
    rendered.insert(rendered.end(), pl::kRecord23, pl::kRecord23 + 4);
    for (auto text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel})
        rendered.insert(rendered.end(), text.begin(), text.end());
    dump = pmdump::readMetaFile(rendered);
    EXPECT_TRUE(dump.ok) << dump.fault;

    // Neither ending matches these two bytes, so the fault lies where the ending should begin,
    // right after the page.
    spool.insert(spool.end(), {'X', 'Y'});
    dump = pmdump::readMetaFile(spool);
    EXPECT_FALSE(dump.ok);
    EXPECT_EQ(dump.faultOffset, meta::kJobHeadSize + page.size());
}

// Every named field of the shared record declarations appears in the dump under its declared name, so a
// field declared there is printed without pmdump knowing it.
template <typename Record>
void collectNames(std::vector<std::string>& names)
{
    // A sub-record is entered first and then adds its own name as well, because it also passes the
    // second test. Reserved fields are left out.
    Record::fields::forEach([&]<typename F>() {
        if constexpr (F::kind == ps::FieldKind::Record)
            collectNames<typename F::record>(names);
        if constexpr (F::kind != ps::FieldKind::Reserved)
            names.emplace_back(F::name);
    });
}

TEST(MetaDump, PrintsEveryDeclaredFieldOfTheJobAndPageRecords)
{
    // The spool needs both a job record and a page, since the names come from JobInfo and
    // PageInfo.
    Bytes spool = jobRecord();
    const Bytes page = pageWithEveryCommand();
    spool.insert(spool.end(), page.begin(), page.end());
    spool.insert(spool.end(), {'G', 'D', 'I', 'J'});
    const pmdump::Dump dump = pmdump::readMetaFile(spool);
    ASSERT_TRUE(dump.ok) << dump.fault;
    const std::string json = pmdump::renderJson(dump);
    std::vector<std::string> names;
    collectNames<meta::JobInfo>(names);
    collectNames<meta::PageInfo>(names);
    // Without a minimum, an empty walk over the fields would let the loop below pass with nothing
    // checked.
    EXPECT_GT(names.size(), 100u);
    // The quotes and colon keep a name from matching inside a longer one or as a plain value.
    for (const std::string& name : names)
        EXPECT_NE(json.find("\"" + name + "\":"), std::string::npos) << name;
    // The colour settings are the job record's sub-record, printed as a group under the library's name.
    EXPECT_NE(json.find("\"CMSSettings\":{"), std::string::npos);
    EXPECT_NE(json.find("\"wCompressMode\":2"), std::string::npos);
}

}  // namespace
