// Screening on several band threads at once, from the first band of the process on: the screens are
// laid out once and shared, and every band still matches the plain rule.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "halftone_cases.h"

namespace cms::test {
namespace {

TEST(HalftoneBand, BandThreadsScreeningAtOnceEachMatchThePlainRule)
{
    constexpr std::size_t kThreads = std::size(kScreeningCases);
    std::vector<std::string> differences(kThreads);
    std::barrier start(static_cast<std::ptrdiff_t>(kThreads));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();  // the first use of the screens is on every thread at once
            differences[t] = differenceFromPlainRule(kScreeningCases[t]);
        });
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(differences[t], "") << kScreeningCases[t].name;
}

}  // namespace
}  // namespace cms::test
