// Reading the driver's job and page records back: the records' fields as render/meta_records.h declares
// them (a field added there is printed here without more), the band walk, and the Graph Data decoders.
#include "meta_dump.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "render/meta_records.h"
#include "render/stream_records.h"

namespace pmdump {

// Turns a job spool or a single page message into a tree of named items, then writes that tree as
// indented text or JSON. Reader checks sizes, offsets and tags before relying on them and stops at
// the first failure; what was gathered until then stays in the tree beside the fault and its
// offset. The commands in the Meta Command block refer into the other blocks, and the pixel and
// span lists found there go through the two decoders at the end.
Item& Item::add(std::string childName, uint64_t number)
{
    // Kept as decimal digits with the text flag off, so that JSON prints it without quotes.
    return children.emplace_back(Item{std::move(childName), std::to_string(number), false, false, {}});
}

// The text flag lets an empty string print as "" in JSON; an empty value without the flag prints
// as {}.
Item& Item::add(std::string childName, std::string textValue)
{
    return children.emplace_back(Item{std::move(childName), std::move(textValue), true, false, {}});
}

// The reference leads into this item's children, so the code here finishes with one child before
// it adds the next beside it.
Item& Item::group(std::string childName) { return children.emplace_back(Item{std::move(childName), {}, false, false, {}}); }

// The list flag makes JSON write brackets and drop the children's names, even when the list stays
// empty.
Item& Item::array(std::string childName) { return children.emplace_back(Item{std::move(childName), {}, false, true, {}}); }

namespace {

using meta::u16At;
using meta::u32At;

// Decoded pixels and spans beyond this many are not worth printing, and a crafted list could otherwise
// ask for billions.
constexpr size_t kMaxDecoded = 1u << 20;

// Reads the word as signed, so 0xFFFE becomes -2.
int16_t i16At(const uint8_t* p, size_t at) { return static_cast<int16_t>(u16At(p, at)); }

// The order has to match meta::Block and the tables in the page head, because one index serves
// names, offsets, sizes and tags.
constexpr const char* kBlockNames[meta::kBlockCount] = {"MetaCommand", "BitBlt", "Graph", "ColorRop", "Font"};

// Stops at the first zero byte or at size, so a field filled to its last byte without a terminator
// is not overrun.
std::string textAt(const uint8_t* p, size_t size)
{
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// UTF-16 text shown as UTF-8 (surrogates as they come: only file paths are expected here).
std::string wideTextAt(const uint8_t* p, size_t size)
{
    std::string out;
    // The i + 1 test drops an odd last byte instead of reading half a unit beyond the field.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint16_t c = u16At(p, i);
        if (!c)
            break;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One field of a record as the shared declaration gives it. Bytes the declaration calls reserved are
// left out; a record inside the record becomes a group of its own fields.
template <typename Record>
void addRecord(Item& to, const uint8_t* base);

// The branch is chosen at compile time from F::kind, so code that does not suit a field's type is
// never instantiated. addRecord is declared ahead because a nested record leads back to it.
template <typename F>
void addField(Item& to, const uint8_t* base)
{
    const std::string name(F::name);
    if constexpr (F::kind == ps::FieldKind::Reserved) {
        return;
    } else if constexpr (F::kind == ps::FieldKind::Record) {
        addRecord<typename F::record>(to.group(name), F::at(base));
    } else if constexpr (F::kind == ps::FieldKind::Text) {
        to.add(name, textAt(F::at(base), F::width));
    } else if constexpr (F::kind == ps::FieldKind::WideText) {
        to.add(name, wideTextAt(F::at(base), F::width));
    } else if constexpr (F::kind == ps::FieldKind::Bytes) {
        // Elements get an empty name, which the text form shows as a dash in front of the value.
        Item& list = to.array(name);
        for (size_t i = 0; i < F::width; ++i)
            list.add("", F::at(base)[i]);
    } else if constexpr (F::kind == ps::FieldKind::Array) {
        Item& list = to.array(name);
        for (size_t i = 0; i < F::count; ++i)
            list.add("", static_cast<uint64_t>(F::read(base, i)));
    } else if constexpr (F::kind == ps::FieldKind::Pointer) {
        // The stored pointer is shown as a number and not followed.
        to.add(name, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(F::read(base))));
    } else if constexpr (std::is_signed_v<typename F::type>) {
        // Signed values are formatted here because add takes unsigned numbers, where -1 would
        // print as 18446744073709551615.
        to.children.push_back(Item{name, std::to_string(static_cast<int64_t>(F::read(base))), false, false, {}});
    } else {
        to.add(name, static_cast<uint64_t>(F::read(base)));
    }
}

// Checks no bounds itself: callers first make sure through need() that the head holding the record
// is present.
template <typename Record>
void addRecord(Item& to, const uint8_t* base)
{
    Record::fields::forEach([&]<typename F>() { addField<F>(to, base); });
}

// digits is a least width: hex(5, 2) gives 0x05, and a wider value keeps all its digits. Eight
// digits with prefix and terminator take 11 of the 16 bytes.
std::string hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

// Reads the records of one input, stopping at the first failed check.
class Reader {
public:
    // Keeps only a view, so the caller's bytes must stay alive until run() has returned.
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Meant for one call per Reader, since the result is moved out of dump_.
    Dump run();

private:
    // Keeps the first fault only, and returns false so that a check can end with "return
    // fail(...)".
    bool fail(size_t at, std::string what)
    {
        if (dump_.ok) {
            dump_.ok = false;
            dump_.faultOffset = at;
            dump_.fault = std::move(what);
        }
        return false;
    }
    // Comparing count with what is left, instead of adding it to the offset, keeps a huge count
    // from wrapping round. With 100 bytes, need(90, 10) passes and need(90, 11) fails.
    bool need(size_t at, size_t count, const char* what)
    {
        return at <= bytes_.size() && count <= bytes_.size() - at ? true : fail(at, std::string(what) + " runs past the end");
    }
    // Has no bounds check of its own; the range must have been tested before the pointer is read.
    const uint8_t* at(size_t offset) const { return bytes_.data() + offset; }

    bool job(size_t pos, Item& to);
    // size is set only once the whole page is known to fit; run() uses it to find the next page.
    bool page(size_t pos, Item& to, size_t& size);
    bool bands(size_t pos, const uint8_t* info, const size_t* blockAt, const uint32_t* blockSize, Item& to);
    bool command(size_t pos, int band, const size_t* blockAt, const uint32_t* blockSize, Item& to);
    bool jobEnd(size_t pos, Item& to);

    std::span<const uint8_t> bytes_;
    Dump dump_;
};

// The first four bytes choose the path. The job magic opens a job head, followed by pages and a
// job end; a page head size opens one page message that has to fill the input exactly.
Dump Reader::run()
{
    Item& root = dump_.root;
    if (bytes_.size() >= 4 && meta::JobHead::dwTag::read(bytes_.data()) == meta::kJobMagic) {
        root.add("input", "job");
        if (!job(0, root.group("job")))
            return std::move(dump_);
        size_t pos = meta::kJobHeadSize;
        Item& pages = root.array("pages");
        // Whatever does not open with the page head size ends the loop and is left for jobEnd to
        // recognise or refuse, so a job with no pages gets through here.
        while (pos + 4 <= bytes_.size() && meta::PageHead::dwHeadSize::read(at(pos)) == meta::kPageHeadSize) {
            size_t size = 0;
            if (!page(pos, pages.group("page"), size))
                return std::move(dump_);
            // size includes the page head, so the loop moves on even when a page has no data.
            pos += size;
        }
        // The result can be ignored because fail has already marked the dump.
        jobEnd(pos, root.group("jobEnd"));
    } else if (bytes_.size() >= 4 && meta::PageHead::dwHeadSize::read(bytes_.data()) == meta::kPageHeadSize) {
        root.add("input", "page");
        size_t size = 0;
        if (page(0, root.group("page"), size) && size != bytes_.size())
            fail(size, "bytes follow the page message");
    } else {
        fail(0, "neither a job record (\"GDIC\") nor a page head (272)");
    }
    // dump_ is a member, so without the move the whole tree would be copied.
    return std::move(dump_);
}

bool Reader::job(size_t pos, Item& to)
{
    if (!need(pos, meta::kJobHeadSize, "the job record"))
        return false;
    to.add("tag", "GDIC");
    const uint32_t size = meta::JobHead::dwSize::read(at(pos));
    to.add("dwSize", size);
    // The declared size must equal the fixed one, because run() steps over the job head by
    // kJobHeadSize and not by this value.
    if (size != meta::kJobHeadSize)
        return fail(pos + meta::JobHead::dwSize::offset, "job record size is not 3482");
    addRecord<meta::JobInfo>(to.group("info"), meta::JobHead::info::at(at(pos)));
    return true;
}

// Checks the block table, then that the data is present, then the tags. Only after that does bands
// follow the commands, which rely on blockAt and blockSize being sound.
bool Reader::page(size_t pos, Item& to, size_t& size)
{
    if (!need(pos, meta::kPageHeadSize, "the page head"))
        return false;
    const uint8_t* head = at(pos);
    using PH = meta::PageHead;
    const uint32_t dataSize = PH::dwDataSize::read(head);
    to.add("dwHeadSize", PH::dwHeadSize::read(head));
    to.add("dwDataSize", dataSize);
    size_t blockAt[meta::kBlockCount];
    uint32_t blockSize[meta::kBlockCount];
    // Held in 64 bits so that the 32-bit sizes cannot wrap round and pass for a small total.
    uint64_t sum = 0;
    Item& blocks = to.array("blocks");
    for (int i = 0; i < meta::kBlockCount; ++i) {
        blockSize[i] = PH::dwBlockSizes::read(head, i);
        const uint32_t offset = PH::dwBlockOffsets::read(head, i);
        Item& b = blocks.group(kBlockNames[i]);
        b.add("name", kBlockNames[i]);
        b.add("size", blockSize[i]);
        b.add("offset", offset);
        // Blocks must lie back to back from offset 0: sizes of 100 and 40 force the first three
        // offsets to be 0, 100 and 140.
        if (offset != sum)
            return fail(pos + PH::dwBlockOffsets::offset + sizeof(uint32_t) * i, std::string(kBlockNames[i]) + " block offset is not the sum of the sizes before it");
        blockAt[i] = pos + meta::kPageHeadSize + offset;
        sum += blockSize[i];
    }
    if (sum != dataSize)
        return fail(pos + PH::dwDataSize::offset, "data size is not the sum of the block sizes");
    if (!need(pos + meta::kPageHeadSize, dataSize, "the page data"))
        return false;
    size = meta::kPageHeadSize + dataSize;

    const uint8_t* info = PH::info::at(head);
    addRecord<meta::PageInfo>(to.group("info"), info);
    for (int i = 0; i < meta::kBlockCount; ++i) {
        // The size is tested first, so memcmp does not read beyond a block shorter than its tag.
        if (blockSize[i] < meta::kTagSize || std::memcmp(at(blockAt[i]), meta::kBlockTags[i].data(), meta::kTagSize) != 0)
            return fail(blockAt[i], std::string(kBlockNames[i]) + " block does not open with its tag");
    }
    return bands(blockAt[0], info, blockAt, blockSize, to);
}

// Walks the Meta Command block in order: tag, two-byte head, one index entry per band, the
// commands of all bands back to back, and the end mark. Index entries do not say where a band's
// commands start; each band begins where the one before it stopped.
bool Reader::bands(size_t pos, const uint8_t* info, const size_t* blockAt, const uint32_t* blockSize, Item& to)
{
    // Limits come from the end of the block and not of the input, so a band cannot run on into the
    // next block.
    const size_t end = blockAt[0] + blockSize[0];
    size_t p = pos + meta::kTagSize;
    if (p + 2 > end)
        return fail(p, "band index head runs past the Meta Command block");
    if (bytes_[p] != meta::kBandIndexMark)
        return fail(p, "band index head does not start with 0x20");
    const int count = meta::PageInfo::wBandCount::read(info);
    // The head has one byte for the count, so only the low eight bits can be compared: 300 bands
    // appear there as 44. The loop below goes by the full count.
    if ((count & 0xFF) != bytes_[p + 1])
        return fail(p + 1, "band index count differs from the page information's band count");
    p += 2;
    // The check above left p no greater than end, so the subtraction cannot go below zero.
    if (static_cast<uint64_t>(count) * meta::kBandIndexEntrySize > end - p)
        return fail(p, "band index runs past the Meta Command block");
    Item& list = to.array("bands");
    size_t cmd = p + static_cast<size_t>(count) * meta::kBandIndexEntrySize;
    for (int b = 0; b < count; ++b) {
        const uint8_t* e = at(p + static_cast<size_t>(b) * meta::kBandIndexEntrySize);
        Item& band = list.group("band");
        band.add("band", static_cast<uint64_t>(b));
        band.add("dwCombines", u32At(e, meta::bandindex::dwCombines));
        band.add("dwCommands", u32At(e, meta::bandindex::dwCommands));
        band.add("dwBytes", u32At(e, meta::bandindex::dwBytes));
        band.add("dwCost", u32At(e, meta::bandindex::dwCost));
        Item& commands = band.array("commands");
        for (;;) {
            // Only a BANDEND command closes a band, so reaching the end of the block first is a
            // fault.
            if (cmd + meta::kCommandSize > end)
                return fail(cmd, "band " + std::to_string(b) + " has no band end");
            const uint8_t op = bytes_[cmd];
            if (!command(cmd, b, blockAt, blockSize, commands.group("command")))
                return false;
            cmd += meta::kCommandSize;
            if (op == meta::MCMD_OP_BANDEND)
                break;
        }
    }
    // The length is tested before memcmp so that the mark is looked for inside the block only.
    if (cmd + meta::kPageEndMark.size() > end ||
        std::memcmp(at(cmd), meta::kPageEndMark.data(), meta::kPageEndMark.size()) != 0)
        return fail(cmd, "the page end mark \"WSMF\" does not follow the last band");
    to.add("pageEnd", "WSMF");
    return true;
}

// Decodes one command of kCommandSize bytes, which the caller has checked to be present. Fields go
// into the tree before the data they refer to is checked, so a command that fails still shows what
// it asked for.
bool Reader::command(size_t pos, int, const size_t* blockAt, const uint32_t* blockSize, Item& to)
{
    const uint8_t* c = at(pos);
    const uint8_t op = c[0];
    // A record referred to by offset must lie inside its block, after the tag.
    auto inBlock = [&](int block, uint64_t offset, uint64_t length, const char* what) {
        // The order of the tests matters: offset is known not to exceed the block before it is
        // subtracted. In a block of 100 bytes, offset 96 allows a length of at most 4.
        if (offset < meta::kTagSize || offset > blockSize[block] || length > blockSize[block] - offset)
            return fail(pos, std::string(what) + " lies outside the " + kBlockNames[block] + " block");
        return true;
    };
    switch (op) {
    case meta::MCMD_OP_COLOR_ROP: {
        to.add("op", "COLOR_ROP");
        to.add("rop", hex(c[meta::mcmd::bRop3], 2));
        to.add("flags", c[meta::mcmd::bFlags]);
        to.add("background", c[meta::mcmd::bBackgroundMode]);
        const uint32_t value = u32At(c, meta::mcmd::dwColor);
        // In a brush word the top byte is the kind and the low 24 bits the ordinal, so 0x02000003
        // splits into kind 2 and ordinal 3.
        const uint32_t kind = value >> 24;
        if (!meta::isBrushWord(value)) {
            to.add("color", hex(value, 8));
            return true;
        }
        const uint32_t ordinal = value & 0xFFFFFF;
        to.add("brushKind", kind);
        to.add("brushOrdinal", ordinal);
        // The n-th brush record, found by walking the records from the tag.
        const int block = static_cast<int>(meta::Block::ColorRop);
        // Held in 64 bits because a single record can add nearly 4 GB, 65535 rows of 65535 bytes,
        // which would soon wrap a 32-bit offset.
        uint64_t off = meta::kTagSize;
        for (uint32_t n = 1;; ++n) {
            if (!inBlock(block, off, meta::brush::kHeadSize, "brush record"))
                return false;
            const uint8_t* r = at(blockAt[block] + off);
            // The pattern follows its head, so 8 rows of 4 bytes put the next record kHeadSize +
            // 32 bytes further on. An ordinal beyond the last record ends when inBlock fails.
            const uint64_t rows = static_cast<uint64_t>(u16At(r, meta::brush::wHeight)) * u16At(r, meta::brush::wRowBytes);
            if (n == ordinal) {
                Item& brush = to.group("brush");
                brush.add("colorA", hex(u32At(r, meta::brush::dwForeground), 8));
                brush.add("colorB", hex(u32At(r, meta::brush::dwBackground), 8));
                brush.add("width", u16At(r, meta::brush::wWidth));
                brush.add("height", u16At(r, meta::brush::wHeight));
                brush.add("rowBytes", u16At(r, meta::brush::wRowBytes));
                brush.add("bitsPerPixel", r[meta::brush::bKind]);
                // Only the head was checked so far; this covers the pattern too, after the head's
                // fields have been listed.
                return inBlock(block, off, meta::brush::kHeadSize + rows, "brush pattern");
            }
            // Ordinals count from 1, so 0 would match no record and the walk would go on to the
            // end of the block.
            if (ordinal == 0)
                return fail(pos, "brush ordinal 0");
            off += meta::brush::kHeadSize + rows;
        }
    }
    case meta::MCMD_OP_BITBLT: {
        to.add("op", "BITBLT");
        to.add("kind", c[1]);
        const uint32_t offset = u32At(c, meta::mcmd::dwBlitOffset);
        to.add("offset", offset);
        const int block = static_cast<int>(meta::Block::BitBlt);
        using E = meta::BitBltRecord;
        if (!inBlock(block, offset, E::size, "bitmap record"))
            return false;
        const uint8_t* r = at(blockAt[block] + offset);
        Item& rec = to.group("record");
        rec.add("x", E::wX::read(r));
        rec.add("y", E::wY::read(r));
        rec.add("width", E::wWidth::read(r));
        rec.add("height", E::wHeight::read(r));
        rec.add("unitsPerRow", E::wUnits::read(r));
        rec.add("rows", E::wRows::read(r));
        rec.add("color1", hex(E::dwColorOne::read(r), 8));
        rec.add("color0", hex(E::dwColorZero::read(r), 8));
        const std::pair<const char*, float> scales[] = {{"xScale", E::fScaleX::read(r)},
                                                        {"yScale", E::fScaleY::read(r)},
                                                        {"xStart", E::fStartX::read(r)},
                                                        {"yStart", E::fStartY::read(r)}};
        for (const auto& [name, value] : scales) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
            // add has no floating-point form, so the scales go in as text and appear in JSON as
            // quoted strings such as "0.5".
            rec.add(name, std::string(text));
        }
        rec.add("kindWord", E::wKindWord::read(r));
        rec.add("colorFlag", E::wColorFlag::read(r));
        rec.add("dataSize", E::dwDataSize::read(r));
        return true;
    }
    // Both commands hold a start line, a byte length and an offset into the Graph block; they
    // differ in the decoder that reads the data.
    case meta::MCMD_OP_PIXEL:
    case meta::MCMD_OP_SCANLINE0: {
        const bool pixels = op == meta::MCMD_OP_PIXEL;
        to.add("op", pixels ? "PIXEL" : "SCANLINE0");
        to.add("line", c[meta::mcmd::bLine]);
        const uint16_t length = u16At(c, meta::mcmd::wDataLength);
        const uint32_t offset = u32At(c, meta::mcmd::dwDataOffset);
        to.add("length", length);
        to.add("offset", offset);
        const int block = static_cast<int>(meta::Block::Graph);
        if (!inBlock(block, offset, length, pixels ? "pixel list" : "span column"))
            return false;
        std::span<const uint8_t> data(at(blockAt[block] + offset), length);
        size_t faultAt = 0;
        // The encoded data starts with horizontal positions only, so the first line has to come
        // from the command.
        const int firstLine = c[meta::mcmd::bLine];
        if (pixels) {
            std::vector<Pixel> out;
            const bool ok = decodePixelList(data, firstLine, out, faultAt);
            Item& list = to.array("pixels");
            for (Pixel px : out)
                list.add("", std::to_string(px.x) + "," + std::to_string(px.y));
            // faultAt counts from the start of the list, so the block position and offset are
            // added to give a place in the input. Points decoded before the fault have been listed
            // already.
            return ok ? true : fail(blockAt[block] + offset + faultAt, "pixel list codes run past the list");
        }
        std::vector<Span> out;
        const bool ok = decodeSpanColumn(data, firstLine, out, faultAt);
        Item& list = to.array("spans");
        for (Span s : out)
            list.add("", std::to_string(s.y) + ":" + std::to_string(s.left) + ".." + std::to_string(s.right));
        return ok ? true : fail(blockAt[block] + offset + faultAt, "span column codes run past the column");
    }
    case meta::MCMD_OP_SCANLINE1: {
        to.add("op", "SCANLINE1");
        to.add("line", c[meta::mcmd::bLine]);
        // Both counts are stored less one, so a byte covers 1 to 256.
        const int perLine = c[meta::mcmd::bSpansMinus1] + 1, lines = c[meta::mcmd::bLinesMinus1] + 1;
        to.add("spansPerLine", static_cast<uint64_t>(perLine));
        to.add("lines", static_cast<uint64_t>(lines));
        const uint32_t offset = u32At(c, meta::mcmd::dwDataOffset);
        to.add("offset", offset);
        const int block = static_cast<int>(meta::Block::Graph);
        // A span takes two signed words, left and right: 3 spans on each of 2 lines need 24 bytes.
        if (!inBlock(block, offset, 4ull * perLine * lines, "span array"))
            return false;
        const uint8_t* s = at(blockAt[block] + offset);
        Item& list = to.array("spans");
        const int firstLine = c[meta::mcmd::bLine];
        // The spans are stored line by line, so s simply moves on by 4 bytes through both loops.
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < perLine; ++i, s += 4)
                list.add("", std::to_string(firstLine + l) + ":" + std::to_string(i16At(s, 0)) + ".." +
                                 std::to_string(i16At(s, 2)));
        return true;
    }
    case meta::MCMD_OP_VERTLINE:
        to.add("op", "VERTLINE");
        return true;
    case meta::MCMD_OP_RECTANGLE:
        to.add("op", "RECTANGLE");
        to.add("line", c[meta::mcmd::bRectLine]);
        to.add("lines", static_cast<uint64_t>(c[meta::mcmd::bRectLinesMinus1] + 1));
        to.add("left", u16At(c, meta::mcmd::wRectX));
        to.add("width", u16At(c, meta::mcmd::wRectWidth));
        return true;
    case meta::MCMD_OP_BANDEND:
        to.add("op", "BANDEND");
        to.add("heavy", c[1]);
        to.add("commands", u16At(c, 2));
        to.add("bytes", u16At(c, 4));
        to.add("cost", u16At(c, 6));
        return true;
    default:
        break;
    }
    // Text has no case of its own: codes from MCMD_OP_TEXT upwards are glyph commands, and only
    // lower ones are refused here.
    if (op < meta::MCMD_OP_TEXT) {
        to.add("op", hex(op, 2));
        return fail(pos, "unknown meta command " + hex(op, 2));
    }
    to.add("op", "TEXT");
    const uint32_t offset = meta::textOffset(c);
    to.add("offset", offset);
    to.add("top", u16At(c, meta::mcmd::wTextPageLine));
    to.add("left", u16At(c, meta::mcmd::wTextX));
    const int block = static_cast<int>(meta::Block::Font);
    if (!inBlock(block, offset, meta::glyph::kHeadSize, "glyph record"))
        return false;
    const uint8_t* g = at(blockAt[block] + offset);
    Item& glyph = to.group("glyph");
    glyph.add("fontId", g[0]);
    glyph.add("charCode", u16At(g, 1));
    glyph.add("width", u16At(g, 8));
    glyph.add("height", u16At(g, meta::glyph::wHeight));
    glyph.add("byteCount", meta::glyphBitmapLength(g));
    return true;
}

// Accepts two endings, each by its exact length, so a single extra byte after either one is a
// fault.
bool Reader::jobEnd(size_t pos, Item& to)
{
    // subspan needs pos to be within the input, which holds because the job head and the pages
    // were checked to fit.
    const std::span<const uint8_t> rest = bytes_.subspan(pos);
    constexpr uint8_t kGdij[4] = {'G', 'D', 'I', 'J'};
    if (rest.size() == 4 && std::memcmp(rest.data(), kGdij, 4) == 0) {
        to.add("kind", "GDIJ");
        return true;
    }
    std::string trailer;
    for (auto text : {pl::kPjlHello, pl::kPjlEoj, pl::kUel})
        trailer += text;
    // The length is compared first, which keeps both memcmp calls within rest.
    if (rest.size() == 4 + trailer.size() && std::memcmp(rest.data(), pl::kRecord23, 4) == 0 &&
        std::memcmp(rest.data() + 4, trailer.data(), trailer.size()) == 0) {
        to.add("kind", "PL job end");
        to.add("record", "0B 04 17 DA");
        to.add("trailer", trailer);
        return true;
    }
    if (rest.empty())
        return fail(pos, "the job has no end (\"GDIJ\" or the PL job end)");
    return fail(pos, "unrecognised bytes after the last page");
}

// A leaf prints as name=value, or with a dash when it has no name. Groups and lists print a
// heading and their children two spaces deeper. An empty list still gets its heading, while an
// empty group prints as a name with nothing after the equals sign.
void renderTextItem(const Item& item, int depth, std::string& out)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (!item.name.empty())
        out += item.name;
    if (!item.list && item.children.empty()) {
        out += (item.name.empty() ? "- " : "=") + item.value + "\n";
        return;
    }
    out += item.name.empty() ? "-\n" : ":\n";
    for (const Item& child : item.children)
        renderTextItem(child, depth + 1, out);
}

void jsonString(const std::string& s, std::string& out)
{
    out += '"';
    // The unsigned type matters: as a signed char, 0xC3 would be negative and be escaped as a
    // control character. Bytes from 0x80 up pass through unchanged.
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

// The order of the tests settles the empty cases: a list gives [], an item with neither value nor
// text flag gives {}, and an empty text gives "".
void renderJsonItem(const Item& item, std::string& out)
{
    if (item.list) {
        out += '[';
        for (size_t i = 0; i < item.children.size(); ++i) {
            if (i)
                out += ',';
            renderJsonItem(item.children[i], out);
        }
        out += ']';
    } else if (!item.children.empty() || (item.value.empty() && !item.text)) {
        out += '{';
        for (size_t i = 0; i < item.children.size(); ++i) {
            if (i)
                out += ',';
            jsonString(item.children[i].name, out);
            out += ':';
            renderJsonItem(item.children[i], out);
        }
        out += '}';
    } else if (item.text) {
        jsonString(item.value, out);
    } else {
        out += item.value;
    }
}

}  // namespace

Dump readMetaFile(std::span<const uint8_t> bytes) { return Reader(bytes).run(); }

// The root gets no line of its own, and a fault is not printed here but left to the caller.
std::string renderText(const Dump& dump)
{
    std::string out;
    for (const Item& item : dump.root.children)
        renderTextItem(item, 0, out);
    return out;
}

std::string renderJson(const Dump& dump)
{
    std::string out;
    renderJsonItem(dump.root, out);
    if (!dump.ok) {
        // Takes off the root's closing brace so that the fault can follow as further members, then
        // closes the object again. The comma is needed only when members stand before it; an empty
        // root gives {"fault":... directly.
        out.pop_back();
        out += dump.root.children.empty() ? "" : ",";
        out += "\"fault\":";
        jsonString(dump.fault, out);
        out += ",\"faultOffset\":" + std::to_string(dump.faultOffset) + "}";
    }
    return out + "\n";
}

// Rebuilds a chain of points from a signed start x and codes whose top three bits give a direction
// and low five bits a run length or an escape. On failure faultAt is the position of the code that
// was cut short or reached the limit, and the points found so far stay in out.
bool decodePixelList(std::span<const uint8_t> list, int line, std::vector<Pixel>& out, size_t& faultAt)
{
    if (list.size() < 2) {
        faultAt = 0;
        return false;
    }
    Pixel p{i16At(list.data(), 0), line};
    out.push_back(p);
    size_t i = 2;
    // byte and word move i only when the whole operand is there.
    auto byte = [&](uint32_t& v) {
        if (i >= list.size())
            return false;
        v = list[i++];
        return true;
    };
    auto word = [&](uint32_t& v) {
        if (i + 2 > list.size())
            return false;
        v = u16At(list.data(), i);
        i += 2;
        return true;
    };
    while (i < list.size()) {
        const size_t codeAt = i;
        const uint8_t code = list[i++];
        const int top = code >> 5, low = code & 0x1F;
        // Top bits 111 are direction 8 for a step; a repeated point is a jump of zero, where the
        // signs do not matter.
        const int d = top + 1;
        // The remainder of d by 3 gives the x step and the quotient the y step. Code 0x65 has top
        // 3 and length 5, so d is 4, sx 1 and sy -1: five points, each one further in x and one
        // line back.
        const int sx = d % 3 == 1 ? 1 : d % 3 == 2 ? -1 : 0;
        const int sy = d / 3 == 2 ? 1 : d / 3 == 1 ? -1 : 0;
        uint32_t count = static_cast<uint32_t>(low), dx = 0, dy = 0;
        bool jump = false, ok = true;
        switch (low) {
        case 0: {
            uint32_t b = 0;
            ok = byte(b);
            // One byte holds both distances: 0x32 is 3 across and 2 lines.
            dx = b >> 4;
            dy = b & 0x0F;
            jump = true;
            break;
        }
        // Lengths 1 to 27 fit in the code itself. 0x1C and 0x1D fetch a count from the next byte
        // or word, while 0x1E and 0x1F fetch jump distances.
        case 0x1C: ok = byte(count); break;
        case 0x1D: ok = word(count); break;
        case 0x1E: ok = byte(dx) && byte(dy); jump = true; break;
        case 0x1F: ok = word(dx) && byte(dy); jump = true; break;
        default: break;
        }
        if (!ok) {
            faultAt = codeAt;
            return false;
        }
        if (jump) {
            // A jump adds only the point it lands on, whereas a run adds every point on its way.
            p.x += sx * static_cast<int>(dx);
            p.y += sy * static_cast<int>(dy);
            out.push_back(p);
        } else {
            // The limit is tested inside the run as well, because one word count can ask for 65535
            // points.
            for (uint32_t n = 0; n < count && out.size() < kMaxDecoded; ++n) {
                p.x += sx;
                p.y += sy;
                out.push_back(p);
            }
        }
        if (out.size() >= kMaxDecoded) {
            faultAt = codeAt;
            return false;
        }
    }
    return true;
}

// Rebuilds one span for each successive line. The first is stored as two signed words; later ones
// add dl and dr to the left and right edges. On failure the spans decoded so far stay in out and
// faultAt is the position of the code concerned.
bool decodeSpanColumn(std::span<const uint8_t> column, int line, std::vector<Span>& out, size_t& faultAt)
{
    if (column.size() < 4) {
        faultAt = 0;
        return false;
    }
    Span s{line, i16At(column.data(), 0), i16At(column.data(), 2)};
    out.push_back(s);
    // The deltas outlive the code that set them, so a repeat carries on the same slope; before any
    // code has set them, a repeat copies the first span straight down.
    int dl = 0, dr = 0;
    auto step = [&](uint32_t times) {
        for (uint32_t n = 0; n < times && out.size() < kMaxDecoded; ++n) {
            ++s.y;
            s.left += dl;
            s.right += dr;
            out.push_back(s);
        }
    };
    size_t i = 4;
    while (i < column.size()) {
        const size_t codeAt = i;
        const uint8_t b = column[i++];
        if (b == 0x80) {
            if (i + 2 > column.size()) {
                faultAt = codeAt;
                return false;
            }
            // The deltas are signed bytes: 80 FE 03 moves the left edge by -2 and the right edge
            // by 3.
            dl = static_cast<int8_t>(column[i]);
            dr = static_cast<int8_t>(column[i + 1]);
            i += 2;
            step(1);
        } else if (b == 0x8F) {
            if (i + 4 > column.size()) {
                faultAt = codeAt;
                return false;
            }
            // The same as 0x80 but with signed words, for moves a byte cannot hold.
            dl = i16At(column.data(), i);
            dr = i16At(column.data(), i + 2);
            i += 4;
            step(1);
        } else if (b == 0x8E) {
            if (i >= column.size()) {
                faultAt = codeAt;
                return false;
            }
            // Repeats the last deltas by the count in the next byte; a count of 0 adds nothing.
            step(column[i++]);
        } else if (b > 0x80 && b < 0x8E) {
            // 0x81 to 0x8D repeat the last deltas 1 to 13 times.
            step(b - 0x80u);
        } else {
            // Other bytes hold two signed nibbles, so 0x1F gives dl 1 and dr -1. A dl of -8 needs
            // one of the longer forms, since 0x80 to 0x8F are taken by the codes above.
            dl = static_cast<int8_t>(b) >> 4;
            dr = static_cast<int8_t>(static_cast<uint8_t>(b << 4)) >> 4;
            step(1);
        }
        // step stops quietly at the limit, so the size is tested here to report it as a fault.
        if (out.size() >= kMaxDecoded) {
            faultAt = codeAt;
            return false;
        }
    }
    return true;
}

}  // namespace pmdump
