// The band coders keep all their state in the call, so band threads may run them side by side.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "coder_planes.h"

using namespace coder_planes;

TEST(BandCoders, CodersRunOnEightThreadsAtOnce)
{
    // Every coder keeps its state in the call: eight threads coding different planes at once give
    // the same bytes as one thread coding them in turn.
    std::vector<Plane> planes;
    for (uint32_t t = 0; t < 8; ++t) planes.push_back(makePlane(64, 48, static_cast<int>(1 + t % 5), t));
    std::vector<std::vector<uint8_t>> serial, parallel(8);
    for (const Plane& p : planes) {
        auto a = jbig(p), b = rowDelta(p), c = wordLz(p, true);
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        serial.push_back(a);
    }
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                auto a = jbig(planes[t]), b = rowDelta(planes[t]), c = wordLz(planes[t], true);
                a.insert(a.end(), b.begin(), b.end());
                a.insert(a.end(), c.begin(), c.end());
                parallel[t] = a;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(parallel, serial);
}
