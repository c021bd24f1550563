// Threshold screens: rank the cell's positions, then spread the levels' thresholds evenly over 1..255.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "rules.h"

namespace tablegen {

namespace {

// Clustered round dots centred on the lattice points of (p, q) and (-q, p). The lattice must repeat
// with the cell, or the dots would break at the cell's edge.
std::vector<std::int64_t> roundDotKeys(int size, int p, int q)
{
    const std::int64_t d = std::int64_t{p} * p + std::int64_t{q} * q;
    if ((std::int64_t{size} * p) % d != 0 || (std::int64_t{size} * q) % d != 0)
        throw std::invalid_argument("the dot lattice does not tile the cell");
    std::vector<std::int64_t> keys(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Lattice coordinates times d, so everything stays in integers.
            std::int64_t u = ((std::int64_t{x} * p + std::int64_t{y} * q) % d + d) % d;
            std::int64_t v = ((-std::int64_t{x} * q + std::int64_t{y} * p) % d + d) % d;
            std::int64_t a = std::min(u, d - u), b = std::min(v, d - v);
            keys[std::size_t(y) * size + x] = a * a + b * b;
        }
    return keys;
}

// Dispersed order by void filling: each next position is the one with the least energy from the
// positions already taken (a Gaussian on the torus), which leaves no clumps at any level: blue noise.
// A little fixed-seed jitter in the starting energies keeps the order from settling into a lattice,
// which would print as a visible texture.
std::vector<std::int64_t> blueNoiseKeys(int size)
{
    constexpr int radius = 4;
    constexpr double sigma = 1.5;
    std::vector<std::int64_t> kernel;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            kernel.push_back(std::llround(4096.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma))));

    const std::size_t n = std::size_t(size) * size;
    constexpr std::int64_t taken = std::numeric_limits<std::int64_t>::max();
    // A min segment tree over (energy, index) so each pick costs log n, not n.
    std::size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    std::vector<std::int64_t> energy(n);
    std::mt19937 random{static_cast<std::uint32_t>(size)};  // the engine's output is fixed by the standard
    for (auto& e : energy) e = random() % 512;
    std::vector<std::uint32_t> tree(2 * leaves, std::uint32_t(n));
    auto better = [&](std::uint32_t a, std::uint32_t b) {
        if (a == n) return b;
        if (b == n) return a;
        return (energy[a] < energy[b] || (energy[a] == energy[b] && a < b)) ? a : b;
    };
    auto update = [&](std::size_t i) {
        std::size_t at = leaves + i;
        tree[at] = std::uint32_t(i);
        for (at /= 2; at >= 1; at /= 2) tree[at] = better(tree[2 * at], tree[2 * at + 1]);
    };
    for (std::size_t i = 0; i < n; ++i) tree[leaves + i] = std::uint32_t(i);
    for (std::size_t at = leaves - 1; at >= 1; --at) tree[at] = better(tree[2 * at], tree[2 * at + 1]);

    std::vector<std::int64_t> keys(n);
    for (std::size_t rank = 0; rank < n; ++rank) {
        std::uint32_t pick = tree[1];
        keys[pick] = std::int64_t(rank);
        energy[pick] = taken;
        int px = int(pick % size), py = int(pick / size);
        std::size_t w = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx, ++w) {
                std::size_t at = std::size_t((py + dy + size) % size) * size + std::size_t((px + dx + size) % size);
                if (energy[at] == taken) continue;
                energy[at] += kernel[w];
                update(at);
            }
        update(pick);
    }
    return keys;
}

}  // namespace

Bytes makeScreen(int size, int levels, int p, int q)
{
    std::vector<std::int64_t> keys = blueNoiseKeys(size);
    const std::size_t n = keys.size();
    if (p != 0) {
        // Every dot of the cell has the same distances, so a tone that fills part of one ring of
        // distances must spread that part over all the dots: ties go by the dispersed order. Taken in
        // reading order they would grow the top dots first, and the cell would print as bands.
        const std::vector<std::int64_t> distance = roundDotKeys(size, p, q);
        for (std::size_t i = 0; i < n; ++i) keys[i] += distance[i] * std::int64_t(n);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    // Position of rank r gets t_k = 1 + floor(((k - 1) n + r) 255 / (levels n)), k = 1..levels: every
    // position reaches level k before any reaches k + 1, and a flat value v reaches exactly
    // ceil(v levels n / 255) thresholds over the cell.
    Bytes screen(n * levels);
    const std::int64_t total = std::int64_t(levels) * std::int64_t(n);
    for (std::size_t rank = 0; rank < n; ++rank)
        for (int k = 0; k < levels; ++k) {
            std::int64_t j = std::int64_t(k) * std::int64_t(n) + std::int64_t(rank);
            screen[order[rank] * levels + k] = static_cast<std::uint8_t>(1 + j * 255 / total);
        }
    return screen;
}

}  // namespace tablegen
