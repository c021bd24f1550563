// make_pictures: the picture library's bitmaps, generated at build time so that every picture names
// itself. Each is a 24-bit BMP: white, a one-pixel black outline inset by 4 pixels, a grey fill of
// RGB(160, 160, 160) inside it (where the pages' density steps show), and over rows 6 to 13 a white
// band in which the resource id is written as 16 cells of 4 × 4 pixels from (8, 8) to the right, black
// for 1, most significant bit first. A picture marked "magenta" has magenta in place of the white
// around its outline: the colour that transparent drawing leaves out.
//
//   make_pictures LIST OUTDIR SCRIPT [BASE]
// LIST holds one picture a line, "ID [WxH] [magenta]" (80 × 24 when no size is given), "#" comments;
// OUTDIR receives <ID>.bmp for each, SCRIPT the resource script: the lines of the script BASE (its
// file names made absolute) and then "bitmap ID \"OUTDIR/ID.bmp\"" for each picture.
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kInset = 4;
constexpr int kBandTop = 6, kBandBottom = 13;
constexpr int kCellsLeft = 8, kCellsTop = 8, kCell = 4, kBits = 16;
constexpr std::uint8_t kGrey = 160;

struct Picture {
    unsigned id;
    int width = 80;
    int height = 24;
    bool magenta = false;
};

void put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool outside(const Picture& p, int x, int y)
{
    return x < kInset || x > p.width - 1 - kInset || y < kInset || y > p.height - 1 - kInset;
}

// The grey level of pixel (x, y), top-down.
std::uint8_t pixel(const Picture& p, int x, int y)
{
    const int left = kInset, top = kInset, right = p.width - 1 - kInset, bottom = p.height - 1 - kInset;
    if (outside(p, x, y)) return 255;
    if (x == left || x == right || y == top || y == bottom) return 0;
    if (y >= kBandTop && y <= kBandBottom) {
        const int cell = (x - kCellsLeft) / kCell;
        const bool inCells = x >= kCellsLeft && cell < kBits && y >= kCellsTop && y < kCellsTop + kCell;
        return inCells && ((p.id >> (kBits - 1 - cell)) & 1) ? 0 : 255;
    }
    return kGrey;
}

std::string bmp(const Picture& p)
{
    const std::uint32_t stride = (static_cast<std::uint32_t>(p.width) * 3 + 3) & ~3u;
    const std::uint32_t size = stride * static_cast<std::uint32_t>(p.height);
    std::string out = "BM";
    put32(out, 54 + size);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(p.width));
    put32(out, static_cast<std::uint32_t>(p.height));   // bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, size);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int row = p.height - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < p.width; ++x) {
            if (p.magenta && outside(p, x, row)) line.append("\xFF\x00\xFF", 3);  // blue, green, red
            else line.append(3, static_cast<char>(pixel(p, x, row)));
        }
        line.resize(stride, '\0');
        out += line;
    }
    return out;
}

bool readList(const char* path, std::vector<Picture>& pictures)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Picture p{};
        if (!(words >> p.id)) continue;
        for (std::string word; words >> word;) {
            char x = 0;
            std::istringstream dims(word);
            if (word == "magenta") {
                p.magenta = true;
            } else if (!(dims >> p.width >> x >> p.height) || x != 'x') {
                std::fprintf(stderr, "%s:%d: expected WxH or magenta\n", path, number);
                return false;
            }
        }
        // The id cells need 8 + 64 pixels beside the outline; ids are 16-bit.
        if (p.id > 0xFFFF || p.width < kCellsLeft + kBits * kCell + kInset + 1 || p.width > 4096 ||
            p.height < kBandBottom + kInset + 2 || p.height > 4096) {
            std::fprintf(stderr, "%s:%d: picture %u of %dx%d cannot carry its id\n", path, number, p.id, p.width, p.height);
            return false;
        }
        pictures.push_back(p);
    }
    return true;
}

// The base script's lines; a quoted file name of a bitmap, icon or cursor line is taken from the base
// script's folder.
bool copyBase(const char* path, std::string& script)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_pictures: cannot read %s\n", path);
        return false;
    }
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    std::string line;
    while (std::getline(in, line)) {
        const bool names = line.rfind("bitmap ", 0) == 0 || line.rfind("icon ", 0) == 0 || line.rfind("cursor ", 0) == 0;
        if (auto quote = line.find('"'); names && quote != std::string::npos && quote + 1 < line.size() && line[quote + 1] != '/')
            line.insert(quote + 1, folder + "/");
        script += line + "\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_pictures LIST OUTDIR SCRIPT [BASE]\n");
        return 2;
    }
    std::vector<Picture> pictures;
    if (!readList(argv[1], pictures)) return 1;
    const std::string folder = argv[2];
    std::string script = "# Generated by make_pictures from " + std::string(argv[1]) + "\n";
    if (argc == 5 && !copyBase(argv[4], script)) return 1;
    for (const Picture& p : pictures) {
        const std::string file = folder + "/" + std::to_string(p.id) + ".bmp";
        std::ofstream out(file, std::ios::binary);
        out << bmp(p);
        if (!out) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", file.c_str());
            return 1;
        }
        script += "bitmap " + std::to_string(p.id) + " \"" + file + "\"\n";
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << script;
    return out ? 0 : 1;
}
