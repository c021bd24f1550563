// LogStackTrace: one line per frame, numbers counting down to 0, the caller's own function named.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug.h"
#include "wizard/stack_trace.h"

// Exported from the test program, so the trace can name it.
__attribute__((noinline)) void wizardTraceMarker()
{
    ps::setup::LogStackTrace();
    asm volatile("");  // keeps the call from becoming a tail call
}

namespace {

TEST(StackTrace, FramesCountDownToZeroAndNameTheCaller)
{
    ps::debug::clear();
    wizardTraceMarker();
    std::istringstream in(ps::debug::contents());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    const std::regex form(R"((\d+): (.+) - 0x([0-9A-F]+))");
    bool marker = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        EXPECT_EQ(std::stoul(m[1]), lines.size() - 1 - i);
        marker |= m[2] == "wizardTraceMarker()";
    }
    EXPECT_TRUE(marker) << ps::debug::contents();
}

}  // namespace
