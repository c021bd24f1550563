// The heading text: one value per process. Its reader and its store stay in this one file so that
// setup and the dialog text routine of the UI controls share a single value.
#include <mutex>

#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

namespace {

struct HeadingState {
    std::mutex lock;
    std::u16string text;
};
HeadingState& heading()
{
    static auto* s = new HeadingState;
    return *s;
}

}  // namespace

void ReadHeadingText()
{
    std::u16string text;
    CfgGetText(cfg::kHeadingLine, text);
    if (text.size() > 1023) text.resize(1023);
    auto& s = heading();
    std::lock_guard guard(s.lock);
    s.text = std::move(text);
}

std::u16string headingText()
{
    auto& s = heading();
    std::lock_guard guard(s.lock);
    return s.text;
}

}  // namespace ps::setup
