// Golden bytes of the printer stream's records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "band_blocks.h"
#include "base/endian.h"
#include "fs/test_root.h"
#include "page_builder.h"
#include "render/stream_records.h"
#include "sorter_dc.h"
#include "stream.h"
#include "stream_parser.h"

namespace {

// Checks the printer stream's records against known bytes, sizes and checksums. Most tests take a
// job record or page from pagebuilder, copy the needed part into a SorterDC, call one render
// function and read the result from the context's buffers or from the block in slot 0 of its
// table. Context owns that table and releases the slots at the end of each test. The sum here runs
// modulo 256 and comes to 0 over a record that includes a correct checksum byte.
uint8_t sum(const uint8_t* bytes, size_t n)
{
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + bytes[i]);
    return s;
}

// A context on its own ring, with the job record of `options` taken in.
struct Context {
    // Declared before dc, which keeps a plain pointer to the table, so the table is destroyed
    // after it.
    std::unique_ptr<meta::BANDBlockData> table = std::make_unique<meta::BANDBlockData>();
    SorterDC dc;
    explicit Context(const pagebuilder::JobOptions& options = {})
    {
        auto job = pagebuilder::buildJobRecord(options);
        std::memcpy(dc.JobInfo.data(), meta::JobHead::info::at(job.data()), meta::kJobInfoSize);
        // The style word also carries the duplex-on bit. It is moved to bDuplexOn first and then
        // masked out of JobInfo, leaving only the mode there; masking before the read would lose
        // it.
        uint16_t style = meta::JobInfo::wDocStyle::read(dc.JobInfo.data());
        dc.bDuplexOn = (style & meta::kDuplexOnBit) ? 1 : 0;
        meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), style & meta::kDocStyleMask);
        dc.pShareMemBlk = table.get();
    }
    ~Context()
    {
        // The destructor body runs before the members go, so the table is still there. It also
        // covers tests that leave early through a failed ASSERT.
        for (uint32_t s = 0; s < meta::kBandSlots; ++s) render::ReleaseSlotBlock(dc, s);
    }
    const uint8_t* slotData(int slot) const { return table->BANDBlockData[slot].pData; }
};

}  // namespace

TEST(PrinterStream, FixedRecordsAndChecksums)
{
    // The lengths are given explicitly because the records contain zero bytes, which would end a
    // plain C string. The last byte makes the sum 0: 0B + 06 + 1D = 2E, and 100 - 2E = D2 in hex.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pl::kRecord29), 6), std::string("\x0B\x06\x1D\x00\x00\xD2", 6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pl::kRecord24), 4), std::string("\x0B\x04\x18\xD9", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pl::kRecord23), 4), std::string("\x0B\x04\x17\xDA", 4));
    for (auto* r : {pl::kRecord29, pl::kRecord24, pl::kRecord23}) EXPECT_EQ(sum(r, r[1]), 0);
    uint8_t record[5] = {0x0B, 5, 0x15, 7, 0};
    // The second pointer is both the end of the summed range and the place where the checksum is
    // stored. The four bytes add up to 44, so 212 is returned and written, and all five then sum
    // to 0.
    EXPECT_EQ(render::CalcPLChecksum(record, record + 4), static_cast<uint8_t>(-(0x0B + 5 + 0x15 + 7)));
    EXPECT_EQ(sum(record, 5), 0);
    EXPECT_EQ(render::CalcPLChecksum(nullptr, record), 0);
}

TEST(PrinterStream, PjlHeaderTimeNameAndOwner)
{
    auto job = pagebuilder::buildJobRecord({.docName = "Doc"});
    // SYSTEMTIME puts the day of the week third, before the day of the month. The job time runs
    // minute, hour, day, month, year and leaves the weekday out.
    SYSTEMTIME t{2026, 2, 2, 3, 9, 5, 0, 0};
    std::string pjl = render::BuildPjlHeader(meta::JobHead::info::at(job.data()), u"HOST", t);
    EXPECT_NE(pjl.find("@PJL JOBTIME=05:09:03:02:2026\r\n"), std::string::npos);
    // A name of odd length is padded with one zero byte inside the quotes; "Docs" below has an
    // even length and gets none. The count of 21 keeps the embedded zero in the search string.
    EXPECT_NE(pjl.find(std::string("@PJL JOBNAME=\"Doc\0\"\r\n", 21)), std::string::npos);
    // The owner is written as UTF-16 with the low byte first, so each letter is followed by a zero
    // byte.
    EXPECT_NE(pjl.find(std::string("@PJL JOBOWNER=\"H\0O\0S\0T\0\"\r\n", 26)), std::string::npos);
    auto docs = pagebuilder::buildJobRecord({.docName = "Docs"});
    EXPECT_NE(render::BuildPjlHeader(meta::JobHead::info::at(docs.data()), u"H", t).find("@PJL JOBNAME=\"Docs\"\r\n"), std::string::npos);
    // The text is 24 bytes long, so this places the language switch at the very end of the header.
    EXPECT_EQ(pjl.rfind("@PJL ENTER LANGUAGE=PL\r\n"), pjl.size() - 24);
}

TEST(PrinterStream, OutsideTextCannotInjectPjl)
{
    // The name holds a quote, a line end and a command. Copied unchanged, it would close the
    // quoted value and start a PJL line of its own.
    auto job = pagebuilder::buildJobRecord({.docName = "a\"\r\n@PJL SET X=1"});
    SYSTEMTIME t{2026, 1, 1, 1, 0, 0, 0, 0};
    std::u16string host(40, u'N');
    host[3] = u'"';
    std::string pjl = render::BuildPjlHeader(meta::JobHead::info::at(job.data()), host, t);
    EXPECT_EQ(pjl.find("\r\n@PJL SET"), std::string::npos);
    size_t lines = 0;
    for (size_t at = 0; (at = pjl.find("@PJL JOBNAME=", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u);
    size_t owner = pjl.find("@PJL JOBOWNER=\"") + 15;
    // The host name has 40 units, of which only 15 are kept, at two bytes each.
    EXPECT_EQ(pjl.find("\"\r\n", owner) - owner, 30u);  // 15 UTF-16 units
    // The quote at unit 3 sits at byte 6 of the value and is replaced by an underscore, so the
    // positions after it do not shift.
    EXPECT_EQ(pjl[owner + 6], '_');
}

TEST(PrinterStream, StoredPageHeaderOfA4)
{
    Context c;
    auto page = pagebuilder::buildPage({});
    std::memcpy(c.dc.PageInfo.data(), meta::PageHead::info::at(page.data()), meta::kPageInfoSize);
    // These fields are filled by hand because the test copies the page info directly instead of
    // going through the page set-up.
    c.dc.wBandWidth = 4992;
    c.dc.wBandsInPage = 28;
    c.dc.wCurPageNo = 1;
    render::SendPageCmd(c.dc);
    using GP = pl::GDIPageHeader;
    const uint8_t* h = c.dc.PageHeader.data();
    EXPECT_EQ(GP::dwWidthUm::read(h), 209974u);
    EXPECT_EQ(GP::dwHeightUm::read(h), 297011u);
    // The header is kept big-endian: the bytes themselves, most significant first.
    const uint8_t kept[] = {'G', 'D', 'I', 'P', 0, 0, 0, 64};
    // Comparing raw bytes pins the byte order itself, which reading back through the field
    // accessors alone would not show.
    EXPECT_EQ(std::memcmp(h, kept, sizeof kept), 0);
    const uint8_t widthUm[] = {0x00, 0x03, 0x34, 0x36};  // 209974
    EXPECT_EQ(std::memcmp(h + GP::dwWidthUm::offset, widthUm, sizeof widthUm), 0);
    EXPECT_EQ(h[GP::wBands::offset], 0);
    EXPECT_EQ(h[GP::wBands::offset + 1], 28);
    EXPECT_EQ(GP::wPageNo::read(h), 1);
}

// The band header is kept big-endian too, in every sub-band buffer, and gives the PL band header its size.
TEST(PrinterStream, StoredBandHeaderIsBigEndian)
{
    Context c;
    auto page = pagebuilder::buildPage({});
    std::memcpy(c.dc.PageInfo.data(), meta::PageHead::info::at(page.data()), meta::kPageInfoSize);
    c.dc.wBandWidth = 4992;
    c.dc.wBandHeight = 256;
    c.dc.wBandsInPage = 28;
    // Four different bytes in the first size reveal any change of order; the last argument, 7, is
    // the black size read back below.
    render::SendBandHeader(c.dc, 0x01020304, 5, 6, 7);
    using GB = pl::GDIBandHeader;
    const uint8_t* h = c.dc.MultiBit.data();
    const uint8_t kept[] = {'G', 'D', 'I', 'B'};
    EXPECT_EQ(std::memcmp(h, kept, sizeof kept), 0);
    const uint8_t cyan[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(h + GB::dwCyan::offset, cyan, sizeof cyan), 0);
    EXPECT_EQ(GB::dwBlack::read(h), 7u);
    EXPECT_EQ(GB::wWidth::read(h), 4992);
    EXPECT_EQ(GB::wLines::read(h), 256);
    uint8_t record[48];
    render::initPLBandHeader(c.dc, record);
    // The stored header is big-endian while this record is read as little-endian, so the same
    // width lies in opposite byte orders in the two.
    EXPECT_EQ(ps::le32(record + pl::rec26::dwWidth), 4992u);
    EXPECT_EQ(ps::le32(record + pl::rec26::dwHeight), 256u);
}

TEST(PrinterStream, PaperCodeTable)
{
    const uint16_t rows[][2] = {{0, 0}, {2, 1}, {1, 9}, {4, 5}, {5, 13}, {6, 37}, {7, 27}, {8, 28}, {9, 20},
                                {11, 11}, {12, 138}, {19, 70}, {20, 134}, {21, 7}, {22, 135}, {23, 132}, {24, 136},
                                {14, 126}, {16, 137}, {15, 139}, {17, 140}, {25, 31}, {26, 141}, {28, 88}, {33, 142},
                                {32, 143}, {31, 144}, {30, 145}, {29, 43}, {35, 8}, {44, 146}, {45, 92}, {67, 12}};
    int mapped = 0;
    // Goes well past the largest listed code, 67, so that codes without a row are shown to give 0.
    for (uint16_t code = 0; code < 300; ++code) {
        uint16_t expected = 0;
        for (auto& row : rows)
            if (row[0] == code) expected = row[1];
        EXPECT_EQ(render::MapPaperCode(code), expected) << code;
        mapped += expected != 0;
    }
    EXPECT_EQ(mapped, 32);  // 33 rows, one of them maps 0 to 0
}

TEST(PrinterStream, JobSettingsDuplexByte)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        uint16_t mode;
        uint32_t duplexPublic;
        uint8_t expected;
    };
    // With duplexPublic 1 the mode alone decides: 1 and 2 give 0x20, 3 gives 0x28, 0 and 4 give
    // nothing. With 2, modes 0 and 4 give 0x20 as well, and 3 keeps its 0x28.
    const Case cases[] = {{0, 1, 0x00}, {1, 1, 0x20}, {2, 1, 0x20}, {3, 1, 0x28}, {4, 1, 0x00},
                          {0, 2, 0x20}, {1, 2, 0x20}, {3, 2, 0x28}, {4, 2, 0x20}};
    for (const Case& k : cases) {
        Context c({.duplexStyle = k.mode, .duplexPublic = k.duplexPublic});
        auto page = pagebuilder::buildPage({});
        ASSERT_EQ(render::SendJobHeader(c.dc, page.data() + meta::kPageInfoOffsetInHead), 1);
        const uint8_t* block = c.slotData(0);
        uint32_t size = c.table->BANDBlockData[0].dwSize;
        ASSERT_NE(block, nullptr);
        // The job settings record starts 20 bytes before the end of the block and is 10 bytes
        // long. The type check that follows stops the test if the layout in front of the end
        // changes.
        const uint8_t* r17 = block + size - 20;
        ASSERT_EQ(r17[2], pl::kJobSettings);
        EXPECT_EQ(r17[pl::rec17::bDuplexFlags], k.expected) << "mode " << k.mode << " public " << k.duplexPublic;
        EXPECT_EQ(sum(r17, 10), 0);
        EXPECT_EQ(c.table->BANDBlockData[0].dwFlag.load(), 1u);
    }
}

TEST(PrinterStream, ParserNamesTheRecordOfAChangedByte)
{
    ps::fs::ScopedTestRoot root;
    Context c;
    auto page = pagebuilder::buildPage({});
    ASSERT_EQ(render::SendJobHeader(c.dc, page.data() + meta::kPageInfoOffsetInHead), 1);
    const uint8_t* block = c.slotData(0);
    std::vector<uint8_t> stream(block, block + c.table->BANDBlockData[0].dwSize);
    size_t r17 = stream.size() - 20;
    // Flipping one bit shifts the record's sum by 64, so it is no longer 0 modulo 256. The parser
    // must report the start of that record, not the position of the changed byte.
    stream[r17 + pl::rec17::dwJobId] ^= 0x40;
    prn::ParseResult result = prn::parseStream(stream);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.faultOffset, r17);
    // Truncated anywhere, the parser reports a fault and reads nothing past the end.
    for (size_t cut = 0; cut < stream.size(); cut += 7) {
        // The copy holds exactly the bytes before the cut. The first cut is 0, so an empty stream
        // must be refused too.
        std::vector<uint8_t> head(stream.begin(), stream.begin() + cut);
        EXPECT_FALSE(prn::parseStream(head).ok) << cut;
    }
}
