// dlraster: rasterises one page message (a display list as the graphics driver hands it to the
// renderer) through the renderer's own job and page set-up and band loop, and writes the bands of
// 32-bit pixels as the band end received them, the screened ink planes, or the band blocks.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/endian.h"
#include "base/text.h"
#include "fs/paths.h"
#include "job.h"
#include "sysinfo/sysinfo.h"
#include "band_threads.h"
#include "config.h"
#include "debug_dumps.h"
#include "page_flow.h"
#include "placement.h"
#include "raster.h"
#include "render/exports.h"
#include "render/meta_records.h"
#include "raster_job.h"
#include "sorter_dc.h"

namespace {

// Parses the options, maps the page file and takes a job record from a file or the built-in
// default, then opens a RasterJob on the record. loadPage fills the renderer's context, which
// gives the sizes for the captures; the taps are set after that and before raster() runs the band
// loop. PageImage and PagePlanes gather bands in memory as the renderer calls back, while the band
// blocks and turned stores belong to the job and are written before it closes. The exit code tells
// a rendered page from one not rendered and from bad input or failed output.
constexpr int kRendered = 0, kNotRendered = 1, kBadInput = 2;

// An empty string means the option was not given. cpus is optional instead, because 0 is an
// accepted value and has to differ from absent.
struct Options {
    std::string job, rgb, page, stream, cms, planes, turned;
    std::vector<std::string> cfg;
    std::optional<DWORD> cpus;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: dlraster [--job FILE] [--cfg KEY=VALUE]... [--rgb OUT.pam] [--planes PREFIX] [--stream FILE]\n"
                 "                [--cpus N] [--cms LIBRARY] [--turned PREFIX] PAGE\n");
    return kBadInput;
}

// Opens at the end so that tellg() gives the size, then rewinds and reads everything at once. A
// short read gives nothing, so a caller never gets a partly filled buffer.
std::optional<std::vector<uint8_t>> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

// The page file mapped copy-on-write (the renderer may write into its copy of the page). Reading a
// page of tens of megabytes into memory first would hold every band thread back until the last
// byte is in; mapped, each thread reads its own bands' commands and bitmaps from the file cache
// while the others draw.
class MappedFile {
public:
    // Gives nothing when the file cannot be opened, is not a regular file or cannot be mapped. An
    // empty file skips mmap, which refuses length zero, and succeeds with a null data() and size()
    // 0.
    static std::optional<MappedFile> open(const std::string& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        struct stat st {};
        std::optional<MappedFile> file;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            file.emplace();
            file->size_ = static_cast<size_t>(st.st_size);
            if (file->size_) {
                // MAP_PRIVATE lets a read-only descriptor back writable memory: changed pages are
                // copied for this process and the file stays as it was. The mapping outlives the
                // descriptor.
                void* at = ::mmap(nullptr, file->size_, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
                if (at == MAP_FAILED) file.reset();
                else file->data_ = static_cast<uint8_t*>(at);
            }
        }
        ::close(fd);
        return file;
    }

    MappedFile() = default;
    // Empties the source, so that its destructor finds a null pointer and the range is unmapped
    // once, by the new owner.
    MappedFile(MappedFile&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile()
    {
        if (data_) ::munmap(data_, size_);
    }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The page as the band tap saw it: bands never drawn stay 0xFF.
struct PageImage {
    uint32_t width = 0, height = 0, bandHeight = 0;
    std::vector<uint8_t> rgba;

    // user is the PageImage that main registered. Each row goes to line band * bandHeight + y, so
    // bands may arrive in any order. The source rows are taken to be width * 4 bytes apart.
    static void tap(void* user, uint32_t band, uint32_t lines, const uint8_t* rgb)
    {
        auto* image = static_cast<PageImage*>(user);
        size_t row = static_cast<size_t>(image->width) * 4;
        for (uint32_t y = 0; y < lines; ++y) {
            uint64_t line = static_cast<uint64_t>(band) * image->bandHeight + y;
            if (line >= image->height) break;
            std::memcpy(image->rgba.data() + line * row, rgb + y * row, row);
        }
    }

    bool writePam(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
        return static_cast<bool>(out);
    }
};

// The ink planes as band end made them: one level (0 .. 2^bits - 1) a pixel, C, M, Y and K.
struct PagePlanes {
    uint32_t width = 0, height = 0, bandHeight = 0, bits = 1;
    std::vector<uint8_t> level[4];

    static void tap(void* user, uint32_t band, uint32_t lines, uint32_t rowBytes, const uint8_t* const* planes)
    {
        auto* page = static_cast<PagePlanes*>(user);
        for (int p = 0; p < 4; ++p) {
            // Skips a plane that was not passed, and one that main left without storage on a
            // monochrome job, where the writes below would have no room.
            if (!planes[p] || page->level[p].empty()) continue;
            for (uint32_t y = 0; y < lines; ++y) {
                uint64_t line = static_cast<uint64_t>(band) * page->bandHeight + y;
                if (line >= page->height) break;
                const uint8_t* row = planes[p] + static_cast<size_t>(y) * rowBytes;
                uint8_t* out = page->level[p].data() + line * page->width;
                for (uint32_t x = 0; x < page->width; ++x) {
                    uint32_t bit = x * page->bits;
                    // Pixels are packed from the high bit down. With 2 bits, pixel 5 starts at bit
                    // 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3. The depth
                    // must divide 8, as no pixel may straddle two bytes.
                    out[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - page->bits - bit % 8)) & ((1u << page->bits) - 1));
                }
            }
        }
    }

    bool write(const std::string& prefix) const
    {
        static constexpr const char* kNames[4] = {"C.pgm", "M.pgm", "Y.pgm", "K.pgm"};
        for (int p = 0; p < 4; ++p) {
            if (level[p].empty()) continue;
            std::ofstream out(prefix + kNames[p], std::ios::binary);
            out << "P5\n" << width << " " << height << "\n" << ((1u << bits) - 1) << "\n";
            out.write(reinterpret_cast<const char*>(level[p].data()), static_cast<std::streamsize>(level[p].size()));
            if (!out) return false;
        }
        return true;
    }
};

// The turned page stores of stored-page mode, one level a pixel: PREFIX followed by "K.pgm" and,
// on colour jobs, "C.pgm", "M.pgm" and "Y.pgm", each a store line per pixel column of the page.
bool writeTurnedStores(const render::TurnedPageStore& store, uint32_t bits, const std::string& prefix)
{
    // The stores hold K first, unlike the C, M, Y, K order of PagePlanes, so the two name tables
    // are not interchangeable.
    static constexpr const char* kNames[render::kStorePlanes] = {"K.pgm", "C.pgm", "M.pgm", "Y.pgm"};
    for (int p = 0; p < render::kStorePlanes; ++p) {
        if (store.plane[p].empty()) continue;
        std::ofstream out(prefix + kNames[p], std::ios::binary);
        out << "P5\n" << store.width << " " << store.lines << "\n" << ((1u << bits) - 1) << "\n";
        for (uint32_t y = 0; y < store.lines; ++y) {
            const uint8_t* line = store.plane[p].data() + static_cast<size_t>(y) * store.lineBytes;
            for (uint32_t x = 0; x < store.width; ++x) {
                uint32_t bit = x * bits;
                out.put(static_cast<char>((line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)));
            }
        }
        if (!out) return false;
    }
    return true;
}

// The band blocks the page filled, in table order, as the driver would write them to the spooler.
bool writeBandBlocks(const meta::BANDBlockData& table, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    for (const meta::BandBlock& block : table.BANDBlockData) {
        // The acquire load comes before pData and dwSize are read, so that what was stored ahead
        // of a release store of the flag is visible here. The block kind is compared on the low 16
        // bits alone.
        uint32_t kind = block.dwFlag.load(std::memory_order_acquire) & 0xFFFF;
        if ((kind == meta::BLOCK_BAND || kind == meta::BLOCK_LAST_BAND) && block.pData)
            out.write(reinterpret_cast<const char*>(block.pData), block.dwSize);
    }
    return static_cast<bool>(out);
}

// Stages a colour library where the job looks for it: the driver folder, under the loader's name.
bool stageColourLibrary(const std::string& from)
{
    auto folder = ps::fs::toHostPath(ps::to_utf16(render::DriverDirectory()));
    if (!folder) return false;
    std::error_code ec;
    // The copy overwrites ec, so the result speaks for the copy alone. That is enough, because the
    // copy also fails when the folder could not be made.
    std::filesystem::create_directories(*folder, ec);
    std::filesystem::copy_file(from, *folder / "KRM7300CMS.dll.so", std::filesystem::copy_options::overwrite_existing,
                               ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, or gives null at the end. A trailing
        // --job therefore matches no option branch, fails the test for a leading dash and ends in
        // usage().
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--job" && (v = next())) o.job = v;
        else if (a == "--cfg" && (v = next())) o.cfg.emplace_back(v);
        else if (a == "--rgb" && (v = next())) o.rgb = v;
        else if (a == "--stream" && (v = next())) o.stream = v;
        else if (a == "--planes" && (v = next())) o.planes = v;
        else if (a == "--cms" && (v = next())) o.cms = v;
        else if (a == "--turned" && (v = next())) o.turned = v;
        else if (a == "--cpus" && (v = next())) {
            char* end = nullptr;
            unsigned long n = std::strtoul(v, &end, 10);
            // Refuses an empty value, trailing text as in 8x, and numbers above 1024. A value of
            // -1 wraps to a huge number in strtoul and is refused by the same limit.
            if (*v == '\0' || *end != '\0' || n > 1024) return usage();
            o.cpus = static_cast<DWORD>(n);
        }
        else if (!a.empty() && a[0] != '-' && o.page.empty()) o.page = a;
        else return usage();
    }
    if (o.page.empty()) return usage();
    for (const auto& line : o.cfg)
        if (line.find('=') == std::string::npos) {
            std::fprintf(stderr, "dlraster: --cfg %s: expected KEY=VALUE\n", line.c_str());
            return kBadInput;
        }

    auto page = MappedFile::open(o.page);
    if (!page) {
        std::fprintf(stderr, "dlraster: %s: cannot be read\n", o.page.c_str());
        return kBadInput;
    }
    std::vector<uint8_t> job = dlraster::defaultJobRecord();
    if (!o.job.empty()) {
        auto record = readFile(o.job);
        // The size test comes first, because the tag is read from the head and a shorter file
        // would be read past its end.
        if (!record || record->size() < meta::kJobHeadSize || meta::JobHead::dwTag::read(record->data()) != meta::kJobMagic) {
            std::fprintf(stderr, "dlraster: %s: not a job record\n", o.job.c_str());
            return kBadInput;
        }
        job = std::move(*record);
    }
    // An empty page file arrives here with a null pointer, which isWholePage rejects on its size
    // alone. loadPage relies on this check.
    if (!dlraster::isWholePage(page->data(), page->size())) {
        std::fprintf(stderr, "dlraster: %s: not a whole page message\n", o.page.c_str());
        return kBadInput;
    }

    if (o.cpus) ps::sysinfo::overrideProcessorCount(o.cpus);
    if (!o.cms.empty() && !stageColourLibrary(o.cms)) {
        std::fprintf(stderr, "dlraster: %s: cannot be staged as the colour library\n", o.cms.c_str());
        return kBadInput;
    }
    std::string error;
    auto rasterJob = dlraster::RasterJob::open(job, o.cfg, error);
    if (!rasterJob) {
        std::fprintf(stderr, "dlraster: %s\n", error.c_str());
        return kBadInput;
    }
    switch (rasterJob->loadPage(page->data(), !o.turned.empty())) {
    case dlraster::PageLoad::Loaded: break;
    case dlraster::PageLoad::Refused:
        std::fprintf(stderr, "dlraster: %s: the page set-up refused the page\n", o.page.c_str());
        return kBadInput;
    case dlraster::PageLoad::NoTurnedStore:
        std::fprintf(stderr, "dlraster: the turned page stores cannot be allocated\n");
        return kBadInput;
    }
    SorterDC& dc = rasterJob->dc();
    // Page dumps and captures are made on the single-thread path only: a page on band threads would
    // leave them unwritten, so they are refused rather than silently missing.
    if ((dc.DebugOpt & render::kDumpDebugOpt) && render::RendersOnBandThreads(dc)) {
        // Tested on the opened job, because by then the --cfg lines have been applied, and one of
        // them may have turned band threads off.
        std::fprintf(stderr,
                     "dlraster: DebugOpt=%d asks for page dumps, which band threads do not make; "
                     "add --cfg OpenMultiThread=0\n",
                     static_cast<int>(dc.DebugOpt));
        return kBadInput;
    }

    PageImage image;
    // The sizes are set even without --rgb, since the plane capture takes its height from here.
    // They are read after loadPage, which loads the page information.
    image.width = dc.wBandWidth;
    image.height = render::pageGet<meta::PageInfo::wPageHeight>(dc);
    image.bandHeight = dc.wBandHeight;
    if (!o.rgb.empty()) {
        image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0xFF);
        dc.pfnBandTap = PageImage::tap;
        dc.pBandTapUser = &image;
    }
    PagePlanes planes;
    if (!o.planes.empty()) {
        planes.width = dc.wBandWidth;
        planes.height = image.height;
        planes.bandHeight = dc.wBandHeight;
        planes.bits = render::bitsPerPixel(dc);
        // A monochrome job gets storage for plane 3, K, alone; the empty vectors make tap and
        // write pass over the other planes. Bands that are never drawn stay at level 0.
        for (int p = 0; p < 4; ++p)
            if (!render::isMonochrome(dc) || p == 3) planes.level[p].assign(size_t(planes.width) * planes.height, 0);
        dc.pfnPlaneTap = PagePlanes::tap;
        dc.pPlaneTapUser = &planes;
    }
    // The requested outputs are written whatever the result is; it decides only between the two
    // exit codes at the end.
    int result = rasterJob->raster();
    bool streamWritten = o.stream.empty() || writeBandBlocks(rasterJob->table(), o.stream);
    bool turnedWritten = o.turned.empty() || writeTurnedStores(*dc.turnedStore, render::bitsPerPixel(dc), o.turned);
    // Closes the job after its band blocks and turned stores have been written, and while image
    // and planes, which the taps point to, still exist. dc must not be used from here on.
    rasterJob.reset();
    if (!streamWritten) {
        std::fprintf(stderr, "dlraster: %s: cannot be written\n", o.stream.c_str());
        return kBadInput;
    }
    if (!turnedWritten) {
        std::fprintf(stderr, "dlraster: %s: the turned page stores cannot be written\n", o.turned.c_str());
        return kBadInput;
    }
    if (!o.rgb.empty() && !image.writePam(o.rgb)) {
        std::fprintf(stderr, "dlraster: %s: cannot be written\n", o.rgb.c_str());
        return kBadInput;
    }
    if (!o.planes.empty() && !planes.write(o.planes)) {
        std::fprintf(stderr, "dlraster: %s: the planes cannot be written\n", o.planes.c_str());
        return kBadInput;
    }
    // raster() gives non-zero for a rendered page, the reverse of the process exit code.
    return result ? kRendered : kNotRendered;
}
