// Void-and-cluster over a torus: a relaxed random start, then removal of clusters and filling of voids.
#include "void_and_cluster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace halftonegen {
namespace {

// Energy field over the torus: every marked cell adds the Gaussian of its toroidal distance to
// every cell. Kept up to date as cells are marked and unmarked.
class EnergyField {
public:
    EnergyField(int size, double sigma) : size_(size), kernel_(size * size), energy_(size * size, 0.0)
    {
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) {
                const int ty = std::min(dy, size - dy), tx = std::min(dx, size - dx);
                kernel_[dy * size + dx] = std::exp(-(tx * tx + ty * ty) / (2 * sigma * sigma));
            }
    }

    void add(int cell, double sign)
    {
        const int cy = cell / size_, cx = cell % size_;
        for (int y = 0; y < size_; ++y) {
            const double* k = &kernel_[((y - cy + size_) % size_) * size_];
            double* e = &energy_[y * size_];
            for (int x = 0; x < cx; ++x) e[x] += sign * k[x - cx + size_];
            for (int x = cx; x < size_; ++x) e[x] += sign * k[x - cx];
        }
    }

    // The cell with `marked[cell] == want` of highest (or lowest) energy, first in row-major order.
    int extreme(const std::vector<char>& marked, char want, bool highest) const
    {
        int best = -1;
        for (int i = 0; i < size_ * size_; ++i) {
            if (marked[i] != want) continue;
            if (best < 0 || (highest ? energy_[i] > energy_[best] : energy_[i] < energy_[best])) best = i;
        }
        if (best < 0) std::abort();  // callers only ask while such a cell exists
        return best;
    }

private:
    int size_;
    std::vector<double> kernel_;
    std::vector<double> energy_;
};

}  // namespace

std::vector<int> rankCells(const VoidAndClusterParams& p)
{
    const int cells = p.size * p.size;
    std::vector<char> start(cells, 0);

    // Starting pattern: raw generator output modulo the cell count, so every standard library
    // gives the same cells (the distribution classes are not specified bit for bit).
    std::mt19937 random(p.seed);
    for (int placed = 0; placed < p.initialPoints;) {
        const int cell = static_cast<int>(random() % static_cast<uint32_t>(cells));
        if (start[cell]) continue;
        start[cell] = 1;
        ++placed;
    }

    EnergyField field(p.size, p.sigma);
    for (int i = 0; i < cells; ++i)
        if (start[i]) field.add(i, +1);

    // Relax: move the tightest cluster into the largest void until it would land where it was.
    for (;;) {
        const int cluster = field.extreme(start, 1, true);
        start[cluster] = 0;
        field.add(cluster, -1);
        const int gap = field.extreme(start, 0, false);
        start[gap] = 1;
        field.add(gap, +1);
        if (gap == cluster) break;
    }

    std::vector<int> rank(cells, -1);

    // Ranks below the starting count: remove tightest clusters one by one.
    {
        EnergyField f(p.size, p.sigma);
        std::vector<char> marked = start;
        for (int i = 0; i < cells; ++i)
            if (marked[i]) f.add(i, +1);
        for (int count = p.initialPoints; count > 0; --count) {
            const int cluster = f.extreme(marked, 1, true);
            marked[cluster] = 0;
            f.add(cluster, -1);
            rank[cluster] = count - 1;
        }
    }

    // Up to half: fill largest voids.
    std::vector<char> marked = start;
    int count = p.initialPoints;
    for (; count < cells / 2; ++count) {
        const int gap = field.extreme(marked, 0, false);
        marked[gap] = 1;
        field.add(gap, +1);
        rank[gap] = count;
    }

    // Second half: the empty cells are now the minority, so rank them by their own clusters.
    EnergyField empty(p.size, p.sigma);
    for (int i = 0; i < cells; ++i)
        if (!marked[i]) empty.add(i, +1);
    for (; count < cells; ++count) {
        const int cluster = empty.extreme(marked, 0, true);
        marked[cluster] = 1;
        empty.add(cluster, -1);
        rank[cluster] = count;
    }
    return rank;
}

}  // namespace halftonegen
