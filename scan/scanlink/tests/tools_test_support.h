// What the end-to-end tests against scanctl and the fake scanner share: whole files, a command's
// output and its events, a loopback address of the test's own, and 8-bit PGM/PPM images as the tools
// write and read them, cut and whitened as the library does.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace scanlink::test {

struct Image {
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Image&) const = default;
};

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What a shell command writes to its standard output.
inline std::string run(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// A loopback address no other process running these tests listens on. A network scanner's port is
// fixed, so a fake at a fixed address would take the connections of the same test running at the
// same time in another build tree; one address per process id (ids stay below 2^22), from 127.100
// up, clear of the addresses other tests derive from theirs.
inline std::string ownLoopback()
{
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(100 + (pid >> 16) % 150) + "." + std::to_string((pid >> 8) & 255) + "." +
           std::to_string(pid & 255);
}

// P5 or P6 with maxval 255, as scanctl, djpeg and bmptopnm write them.
inline Image readPnm(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    Image image;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();
    image.channels = magic == "P6" ? 3 : 1;
    image.pixels.resize(size_t(image.width) * image.height * image.channels);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

inline void writePnm(const std::filesystem::path& file, const Image& image)
{
    std::ofstream out(file, std::ios::binary);
    out << (image.channels == 3 ? "P6" : "P5") << "\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
}

// A page whose bytes differ from row to row and from seed to seed.
inline Image pattern(uint32_t w, uint32_t h, uint32_t channels, uint32_t seed)
{
    Image image{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>((i * (7 + seed) + i / 997) % 253);
    return image;
}

// The w × h part of the source from (x, y), white where the source ends.
inline Image cut(const Image& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    Image out{w, h, source.channels, std::vector<uint8_t>(size_t(w) * h * source.channels, 0xFF)};
    for (uint32_t r = 0; r < h && y + r < source.height; ++r)
        for (uint32_t c = 0; c < w && x + c < source.width; ++c)
            for (uint32_t k = 0; k < source.channels; ++k)
                out.pixels[(size_t(r) * w + c) * source.channels + k] =
                    source.pixels[(size_t(y + r) * source.width + x + c) * source.channels + k];
    return out;
}

// The page with its edge strips white: left, top, right and bottom in pixels, as the library whitens
// every page's margins.
inline Image whitened(Image page, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            if (x < left || y < top || x >= page.width - right || y >= page.height - bottom)
                for (uint32_t c = 0; c < page.channels; ++c) page.pixels[(size_t(y) * page.width + x) * page.channels + c] = 0xFF;
    return page;
}

// The numbers of scanctl's "event N ..." lines in order, each followed by a comma.
inline std::string eventsOf(const std::string& output)
{
    std::string out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("event ", 0) == 0) out += line.substr(6, line.find(' ', 6) - 6) + ",";
    return out;
}

}  // namespace scanlink::test
