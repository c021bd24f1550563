// prndecode: reads a printer stream back: checks it, dumps every record, or writes page PNGs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "page_compare.h"
#include "page_image.h"
#include "plane_decoders.h"
#include "render/stream_records.h"
#include "stream_parser.h"

namespace {

// Exit status of a stream that decoded but whose pages differ from their references.
constexpr int kPagesDiffer = 3;

// Returns the exit status as well, so main can end with it directly. An input that cannot be
// opened gives the same 2.
int usage()
{
    std::fprintf(stderr,
                 "usage: prndecode [--check] [--dump] [--png DIR] [--compare REFDIR] [--planes DIR] [--compress-mode 0|1|2]\n"
                 "                 STREAM.prn\n"
                 "  --planes: each JBIG1 plane as DIR/plane-NNNN.jbg and its decoded bits as DIR/plane-NNNN.pbm\n"
                 "  --compare: each decoded page against REFDIR/page-NNN.png; exit 3 when a page differs\n"
                 "  beyond the tolerance, 1 when the stream does not decode\n");
    return 2;
}

const char* recordName(uint8_t code)
{
    switch (code) {
    case pl::kJobSettings: return "job settings";
    case pl::kThickness: return "paper thickness";
    case pl::kTonerSaving: return "toner saving";
    case pl::kPageSettings: return "page settings";
    case pl::kPageSize: return "page size";
    case pl::kRasterFormat: return "raster format";
    case pl::kBandHeader: return "band header";
    case pl::kPageEndPre: return "page end";
    case pl::kPageEnd: return "page end mark";
    case pl::kJobEnd: return "job end";
    default: return "unknown";
    }
}

// Prints the common header line for each record, then the fields of the codes listed here; other
// codes get the header line alone. Fields are read at fixed offsets, so r.bytes must hold the
// complete record for its code.
void dumpRecord(const prn::Record& r)
{
    const uint8_t* b = r.bytes.data();
    std::printf("%08zx record %u (%s), %zu bytes\n", r.offset, r.code, recordName(r.code), r.bytes.size());
    switch (r.code) {
    case pl::kJobSettings:
        std::printf("  duplex flags 0x%02x, job id %u\n", b[pl::rec17::bDuplexFlags], ps::le32(b + pl::rec17::dwJobId));
        break;
    case pl::kThickness: std::printf("  thickness %u\n", b[3]); break;
    case pl::kTonerSaving: std::printf("  toner saving %u\n", b[3]); break;
    case pl::kPageSettings:
        std::printf("  paper %u, media %u, resolution %u, tray %u, bands %u, copies %u, left %u/%u, page %u\n",
                    b[pl::rec18::bPaperCode], b[pl::rec18::bMediaCode], b[pl::rec18::bResolution], b[pl::rec18::bTray],
                    b[pl::rec18::bBands], ps::le16(b + pl::rec18::wCopies), ps::le16(b + pl::rec18::wLeft8),
                    ps::le16(b + pl::rec18::wLeft), ps::le16(b + pl::rec18::wPageNo));
        break;
    case pl::kPageSize:
        std::printf("  paper %ux%u dots, page %ux%u\n", ps::le16(b + pl::rec19::wPaperWidthPx),
                    ps::le16(b + pl::rec19::wPaperHeightPx), ps::le16(b + pl::rec19::wPageWidth),
                    ps::le16(b + pl::rec19::wPageHeight));
        break;
    case pl::kRasterFormat:
        std::printf("  colour %u, format 0x%02x, image %ux%u\n", b[pl::rec12::bColour], b[pl::rec12::bFormat],
                    ps::le16(b + pl::rec12::wWidth), ps::le16(b + pl::rec12::wHeight));
        break;
    case pl::kBandHeader:
        std::printf("  plane %u, width %u, height %u, first line %u, data %u bytes\n", ps::le32(b + pl::rec26::dwPlane),
                    ps::le32(b + pl::rec26::dwWidth), ps::le32(b + pl::rec26::dwHeight),
                    ps::le32(b + pl::rec26::dwFirstLine), ps::le32(b + pl::rec26::dwDataBytes));
        break;
    default: break;
    }
}

// A JBIG1 plane as it came (a whole BIE) and as decoded, a PBM file of the BIE's own width, so that an
// outside decoder's reading of the .jbg can be set beside ours.
bool writeJbigPlane(const std::filesystem::path& dir, int index, std::span<const uint8_t> bie,
                    const std::vector<uint8_t>& bits, uint32_t lineBytes, uint32_t lines)
{
    // Must come before the read of bytes 4 to 7; 20 bytes is the length of a JBIG1 header.
    if (bie.size() < 20)
        return false;
    const uint32_t width = ps::be32(bie.data() + 4);
    // Rounded up to whole bytes: a width of 4961 pixels takes 621.
    const uint32_t rowBytes = (width + 7) / 8;
    // The header's width is the stream's word: one wider than the band's rows would have us write
    // gigabytes of rows that were never decoded.
    if (width == 0 || rowBytes > lineBytes)
        return false;
    char name[32];
    std::snprintf(name, sizeof name, "plane-%04d", index);
    std::ofstream jbg(dir / (std::string(name) + ".jbg"), std::ios::binary);
    jbg.write(reinterpret_cast<const char*>(bie.data()), static_cast<std::streamsize>(bie.size()));
    std::ofstream pbm(dir / (std::string(name) + ".pbm"), std::ios::binary);
    // P4 is the binary PBM form, with packed bits and rows padded to whole bytes, so decoded rows
    // need no conversion.
    pbm << "P4\n" << width << ' ' << lines << '\n';
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < lines; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Decoded rows lie lineBytes apart, but only rowBytes of each are written. With 624 and
        // 621, the last three bytes of each row are left out.
        std::copy_n(bits.begin() + static_cast<ptrdiff_t>(y) * lineBytes, std::min(rowBytes, lineBytes), row.begin());
        pbm.write(reinterpret_cast<const char*>(row.data()), rowBytes);
    }
    // One test at the end is enough: a stream that failed to open or to write keeps its error
    // state, and later writes to it do nothing.
    return jbg.good() && pbm.good();
}

}  // namespace

// Reads the options and the whole stream, then lets parseStream drive the visitor, which prints
// records and collects pages. Pictures are written and compared only after the parse has
// succeeded. The exit status is 0 for success, 1 for a stream, plane or PNG writing failure, 2 for
// bad usage or an unreadable input, and kPagesDiffer when only the page comparison or composition
// failed.
int main(int argc, char** argv)
{
    bool check = false, dump = false;
    std::string pngDir, compareDir, planesDir, input;
    int planeCount = 0;
    std::optional<prn::PlaneCoding> coding;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value matches only when another argument follows. As the last
        // argument it falls through to usage(), because its leading dash keeps it from being taken
        // as the input. A second input name ends there too.
        if (a == "--check") check = true;
        else if (a == "--dump") dump = true;
        else if (a == "--png" && i + 1 < argc) pngDir = argv[++i];
        else if (a == "--compare" && i + 1 < argc) compareDir = argv[++i];
        else if (a == "--planes" && i + 1 < argc) planesDir = argv[++i];
        else if (a == "--compress-mode" && i + 1 < argc) {
            int mode = std::atoi(argv[++i]);
            // Values other than 1 and 2 select Raw. Without the option, coding stays empty and
            // decodePlane chooses from the data.
            coding = mode == 2 ? prn::PlaneCoding::Jbig : mode == 1 ? prn::PlaneCoding::RowDelta : prn::PlaneCoding::Raw;
        }
        else if (!a.empty() && a[0] != '-' && input.empty()) input = a;
        else return usage();
    }
    if (input.empty()) return usage();
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "prndecode: cannot read %s\n", input.c_str());
        return 2;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<prn::PageImage> pages;
    int undecoded = 0;
    prn::Visitor visitor;
    if (dump) visitor.pjl = [](const prn::PjlLine& line) {
        // A leading escape byte is spelled out so that a terminal does not act on it.
        std::string shown = line.text[0] == '\x1b' ? "ESC" + line.text.substr(1) : line.text;
        std::printf("%08zx PJL %s\n", line.offset, shown.c_str());
    };
    // Captures by reference, so pages and both counters must outlive the parseStream call below.
    visitor.record = [&](const prn::Record& r) {
        if (dump) dumpRecord(r);
        // With only --check or --dump no plane is decoded, so undecoded stays 0 and the parser
        // alone decides the result.
        if (pngDir.empty() && compareDir.empty() && planesDir.empty()) return;
        const uint8_t* b = r.bytes.data();
        // A page settings record opens a new page, and later records apply to the newest one.
        // Raster formats and bands that come before the first page are ignored.
        if (r.code == pl::kPageSettings) pages.emplace_back();
        if (pages.empty()) return;
        prn::PageImage& page = pages.back();
        if (r.code == pl::kRasterFormat) {
            page.monochrome = b[pl::rec12::bColour] == 0;
            // The low two bits are the exponent: 0, 1, 2 and 3 give 1, 2, 4 and 8 bits per pixel.
            page.bitsPerPixel = 1u << (b[pl::rec12::bFormat] & 3);
            page.width = ps::le16(b + pl::rec12::wWidth);
            page.height = ps::le16(b + pl::rec12::wHeight);
        } else if (r.code == pl::kBandHeader) {
            uint32_t width = ps::le32(b + pl::rec26::dwWidth), lines = ps::le32(b + pl::rec26::dwHeight);
            uint32_t ink = ps::le32(b + pl::rec26::dwPlane);
            // The limits keep the 32-bit sum below in range: 65535 pixels of 8 bits are 524280
            // bits. The plane number must be 0 to 3 because composePage uses it as an index into
            // four ink bytes per pixel. A refused band is counted and parsing goes on, so the
            // remaining pages are still collected.
            if (width > 65535 || lines > 65535 || !width || !lines || ink > 3) {
                ++undecoded;
                return;
            }
            // Rows end on whole bytes: 101 pixels of 2 bits are 202 bits, so 26 bytes.
            uint32_t lineBytes = (width * page.bitsPerPixel + 7) / 8;
            // Two bytes alone, the JBIG1 end-of-stripe marker, carry no coded pixels. The band can
            // be left out because composePage starts with zero ink everywhere.
            bool emptyStripe = r.data.size() == 2 && r.data[0] == 0xFF && r.data[1] == 0x02;
            if (emptyStripe) return;  // a white plane
            auto plane = prn::decodePlane(r.data, lineBytes, lines, coding);
            if (!plane) {
                ++undecoded;
                return;
            }
            const bool jbig = r.data.size() >= 22 && r.data[r.data.size() - 2] == 0xFF && r.data.back() == 0x02;
            // Without a given coding the ending of the data decides whether the plane is exported;
            // with one, only Jbig planes are.
            if (!planesDir.empty() && jbig && (!coding || *coding == prn::PlaneCoding::Jbig)) {
                std::filesystem::create_directories(planesDir);
                // Planes are numbered from 1 through the whole stream, not per page. A failed
                // export counts as undecoded, so the run ends with status 1.
                if (!writeJbigPlane(planesDir, ++planeCount, r.data, *plane, lineBytes, lines)) ++undecoded;
            }
            // The depth comes from the page's raster format record, which therefore has to arrive
            // before its bands; until then it is the default of 1 bit.
            page.bands.push_back({ink, ps::le32(b + pl::rec26::dwFirstLine), width, lines,
                                  prn::unpackRaw(plane->data(), width, lines, page.bitsPerPixel)});
        }
    };
    // All visitor calls happen inside this call. On a fault the pages collected so far are
    // dropped, though plane files already written stay on disk.
    prn::ParseResult result = prn::parseStream(stream, visitor);
    if (!result.ok) {
        std::fprintf(stderr, "prndecode: fault at byte offset %zu: %s\n", result.faultOffset, result.fault.c_str());
        return 1;
    }
    if (check || dump) std::printf("ok: %d pages, %d band planes\n", result.pages, result.bands);
    if (pngDir.empty() && compareDir.empty()) {
        if (!undecoded) return 0;
        std::fprintf(stderr, "prndecode: %d planes did not decode\n", undecoded);
        return 1;
    }
    if (!pngDir.empty()) std::filesystem::create_directories(pngDir);
    bool failed = false;
    for (size_t i = 0; i < pages.size(); ++i) {
        char name[32];
        // Names count from 001, for the output and the reference directory alike.
        std::snprintf(name, sizeof name, "page-%03zu.png", i + 1);
        prn::Picture picture = prn::composePage(pages[i]);
        std::string error;
        // A page without a size is marked as failed, and the loop goes on so that the other pages
        // are still reported.
        if (!picture.width || !picture.height) {
            std::fprintf(stderr, "prndecode: page %zu has no raster format\n", i + 1);
            failed = true;
            continue;
        }
        if (!pngDir.empty()) {
            std::string path = (std::filesystem::path(pngDir) / name).string();
            // A write failure ends the run at once with 1, unlike a reference that cannot be read,
            // which only marks the page as failed.
            if (!prn::writePng(picture, path, error)) {
                std::fprintf(stderr, "prndecode: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
        if (compareDir.empty()) continue;
        prn::Picture reference;
        if (!prn::readPng((std::filesystem::path(compareDir) / name).string(), reference, error)) {
            std::fprintf(stderr, "prndecode: %s\n", error.c_str());
            failed = true;
            continue;
        }
        prn::PageDifference d = prn::comparePages(picture, reference);
        bool ok = prn::withinTolerance(d);
        std::printf("%s: mean %.1f %.1f %.1f, worst square %.1f at %u,%u, %s, %s\n", name, d.mean[0], d.mean[1],
                    d.mean[2], d.worstSquare, d.squareX, d.squareY, d.turned ? "turned" : "upright",
                    ok ? "ok" : "DIFFERS");
        failed |= !ok;
    }
    if (!compareDir.empty()) {
        // A reference beyond the decoded pages is a page the printer never got.
        char name[32];
        // Only the next number is looked up: after three decoded pages, page-004.png.
        std::snprintf(name, sizeof name, "page-%03zu.png", pages.size() + 1);
        if (std::filesystem::exists(std::filesystem::path(compareDir) / name)) {
            std::fprintf(stderr, "prndecode: %s has more pages than the stream's %zu\n", compareDir.c_str(), pages.size());
            failed = true;
        }
    }
    // Tested before failed, so a run with undecoded planes gives 1 even if pages differ as well;
    // the difference may come from the missing planes.
    if (undecoded) {
        std::fprintf(stderr, "prndecode: %d planes did not decode\n", undecoded);
        return 1;
    }
    return failed ? kPagesDiffer : 0;
}
